#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusUnixFileDescriptor>
#include <QObject>

namespace tarnwell {

// logind's manager object, which announces sleep and shutdown and hands out inhibitors.
namespace logind {
inline const QString service = QStringLiteral("org.freedesktop.login1");
inline const QString path = QStringLiteral("/org/freedesktop/login1");
inline const QString managerInterface = QStringLiteral("org.freedesktop.login1.Manager");
} // namespace logind

// A logind delay inhibitor of one kind ("sleep", "shutdown"): while it is held, logind waits for its release (at most
// its configured delay) before the machine sleeps or shuts down. Asked for without blocking; a refusal is logged and
// leaves it not held. Closing the last copy of its descriptor releases it, so it goes with its owner at the latest.
// Main thread.
class LogindDelayInhibitor final : public QObject {
    Q_OBJECT

public:
    // `bus` reaches logind: the system bus in production. `what` is the kind, `why` the reason logind shows.
    LogindDelayInhibitor(QDBusConnection bus, QString what, QString why, QObject* parent = nullptr);

    // Asks logind for the inhibitor; held once the reply has come.
    void take();
    void release() { descriptor_ = QDBusUnixFileDescriptor(); }
    bool isHeld() const { return descriptor_.isValid(); }

private slots:
    void taken(const QDBusMessage& reply);
    void refused(const QDBusError& error);

private:
    QDBusConnection bus_;
    QString what_;
    QString why_;
    QDBusUnixFileDescriptor descriptor_;
};

} // namespace tarnwell
