#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <atomic>

namespace tarnwell::testing {

// A session bus of its own on which the Secret Service takes every call and never answers: a keyring daemon that
// hangs. A program started with environment() waits at its start for the keychain's time-out; it also has a runtime
// and a settings folder of its own, so it is no other instance's second launch and leaves the test's settings alone.
class HungKeyring final : public QDBusVirtualObject {
public:
    HungKeyring();
    ~HungKeyring() override;

    // What went wrong setting it up; empty when it is ready.
    const QString& error() const { return error_; }
    // The calls the Secret Service was sent (and left unanswered) so far.
    int calls() const { return calls_; }
    // The system's environment, with the bus, the runtime folder and the settings folder of this keyring.
    QProcessEnvironment environment() const;

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString start();

    QProcess daemon_;
    QString address_;
    QTemporaryDir runtime_;
    QTemporaryDir config_;
    std::atomic<int> calls_ = 0;
    QString error_;
};

} // namespace tarnwell::testing
