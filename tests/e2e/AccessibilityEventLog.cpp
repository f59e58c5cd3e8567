/*
 * Records the AT-SPI events of the accessibility bus as a screen reader would receive them, and
 * keeps a dbus-monitor capture beside them. The constructor connects under its own name,
 * subscribes to all three event interfaces, registers with the registry for every Object, Focus
 * and Window event, and starts dbus-monitor writing to a scratch file, stopping at the first
 * failure with its reason in error_. Each incoming signal goes to record, which keeps its detail
 * string, detail1 and string data and asks the AccessibleTree about the source at once. The
 * destructor stops dbus-monitor and closes the named connection.
 */
#include "tests/e2e/AccessibilityEventLog.h"

#include "platform/atspi/AccessibilityBus.h"
#include "tests/e2e/TiedProcess.h"

#include <QDBusVariant>
#include <QFile>
#include <QStandardPaths>
#include <QTest>

namespace tarnwell::testing {

namespace {

// The fixed name lets the destructor close the same connection the constructor opened.
const QString connectionName = QStringLiteral("tarnwell-test-accessibility-events");
// The event interfaces a toolkit sends on, every member of each.
const QStringList eventInterfaces = {QStringLiteral("org.a11y.atspi.Event.Object"),
                                     QStringLiteral("org.a11y.atspi.Event.Focus"),
                                     QStringLiteral("org.a11y.atspi.Event.Window")};
// The registry's names for every event of a class, as a screen reader registers for them.
const QStringList everyEvent = {QStringLiteral("Object:"), QStringLiteral("Focus:"), QStringLiteral("Window:")};

} // namespace

AccessibilityEventLog::AccessibilityEventLog(AccessibleTree& tree)
    : tree_(tree),
      connection_(QDBusConnection::connectToBus(AccessibilityBus::address(std::chrono::seconds(25)), connectionName)) {
    if (!connection_.isConnected()) {
        error_ = QStringLiteral("no accessibility bus");
        return;
    }
    // Empty service, path and member match every sender, every object and every member of the
    // interface; the loop goes on after a failure and keeps the last failing interface's message.
    for (const QString& interface : eventInterfaces)
        if (!connection_.connect(QString(), QString(), interface, QString(), this, SLOT(record(QDBusMessage))))
            error_ = QStringLiteral("cannot listen to ") + interface;
    if (!error_.isEmpty())
        return;
    // Registration comes after the subscriptions, so no event sent because of it can be missed.
    error_ = registerForEveryEvent();
    if (!error_.isEmpty())
        return;

    // Checked before starting, so the error names the missing program rather than a failed start.
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-monitor")).isEmpty()) {
        error_ = QStringLiteral("dbus-monitor is not installed (scripts/bootstrap installs dbus)");
        return;
    }
    // The output file is set before start, so dbus-monitor's first line already lands in bus.log.
    monitor_.setStandardOutputFile(scratch_.filePath(QStringLiteral("bus.log")));
    startTiedToTest(monitor_, QStringLiteral("dbus-monitor"),
                    {QStringLiteral("--address"), AccessibilityBus::address(std::chrono::seconds(25))},
                    QProcess::ForwardedErrorChannel);
    if (!monitor_.waitForStarted())
        error_ = QStringLiteral("dbus-monitor did not start");
    // It prints its first line once it monitors.
    else if (!QTest::qWaitFor([this] { return !busCapture().isEmpty(); }, 30000))
        error_ = QStringLiteral("dbus-monitor does not monitor the accessibility bus");
}

AccessibilityEventLog::~AccessibilityEventLog() {
    stop(monitor_);
    QDBusConnection::disconnectFromBus(connectionName);
}

// Reads the whole file on every call; an empty array when it cannot be opened, as before
// dbus-monitor has written anything.
QByteArray AccessibilityEventLog::busCapture() const {
    QFile capture(scratch_.filePath(QStringLiteral("bus.log")));
    return capture.open(QIODevice::ReadOnly) ? capture.readAll() : QByteArray();
}

QString AccessibilityEventLog::registerForEveryEvent() {
    // Returns at the first event class the registry does not answer with a reply, naming it with
    // the error message; the empty result means all three were accepted.
    for (const QString& event : everyEvent) {
        QDBusMessage registration = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"));
        registration.setArguments({event});
        const QDBusMessage reply = connection_.call(registration);
        if (reply.type() != QDBusMessage::ReplyMessage)
            return QStringLiteral("the registry refused %1: %2").arg(event, reply.errorMessage());
    }
    return {};
}

void AccessibilityEventLog::record(const QDBusMessage& message) {
    Event event;
    event.interface = message.interface();
    event.member = message.member();
    const QVariantList arguments = message.arguments();
    // The AT-SPI event signal carries the detail string, detail1, detail2 and a variant of data;
    // the third argument is skipped, and a signal with fewer than four keeps the defaults.
    if (arguments.size() >= 4) {
        event.kind = arguments.at(0).toString();
        event.detail1 = arguments.at(1).toInt();
        // Only string data is kept, such as inserted text; any other type leaves data empty.
        const QVariant data = arguments.at(3).value<QDBusVariant>().variant();
        if (data.metaType() == QMetaType::fromType<QString>())
            event.data = data.toString();
    }
    // The source is looked up by the sender and path while the event is fresh; role, text and
    // index each add one blocking call.
    event.source = tree_.item(message.service(), message.path());
    event.role = tree_.role(event.source);
    event.text = tree_.text(event.source);
    event.indexInParent = tree_.indexInParent(event.source);
    events_.append(event);
}

} // namespace tarnwell::testing
