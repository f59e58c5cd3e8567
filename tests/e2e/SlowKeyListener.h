#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QStringList>

#include <chrono>

namespace tarnwell::testing {

// A screen reader's key listener on the session's accessibility bus that takes its time: the registry hands it every
// key that a program reports (Qt's bridge holds each key until the answer comes), and it answers "not consumed" only
// after its delay, so the keys typed meanwhile wait in the program. Like a screen reader it also listens to focus
// events, without which Qt's bridge reports no keys. It keeps the text of every key it was handed.
// Test thread only; the event loop must run for it to answer.
class SlowKeyListener : public QDBusVirtualObject {
    Q_OBJECT

public:
    explicit SlowKeyListener(std::chrono::milliseconds delay);
    ~SlowKeyListener() override;

    // Whether the registry took it as a listener to every key, with or without modifiers.
    bool isListening() const { return listening_; }
    // The text the program gave each key it was handed, presses and releases, oldest first.
    const QStringList& keysHanded() const { return keysHanded_; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    std::chrono::milliseconds delay_;
    QDBusConnection connection_;
    bool listening_ = false;
    QStringList keysHanded_;
};

} // namespace tarnwell::testing
