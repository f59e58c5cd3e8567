#include "tests/e2e/SlowKeyListener.h"

#include "platform/atspi/AccessibilityBus.h"

#include <QDBusArgument>
#include <QDBusMessage>
#include <QDBusMetaType>
#include <QDBusObjectPath>
#include <QTimer>

namespace {

// A key to listen to (AT-SPI's (iisi)); the listener names none, so it gets every key.
struct ListenedKey {
    int keycode = 0;
    int keysym = 0;
    QString keystring;
    int unused = 0;
};

// How the listener gets keys (AT-SPI's (bbb)): before the program handles them, able to consume them, from
// programs rather than the whole display.
struct ListeningMode {
    bool synchronous = true;
    bool preemptive = true;
    bool global = false;
};

QDBusArgument& operator<<(QDBusArgument& argument, const ListenedKey& key) {
    argument.beginStructure();
    argument << key.keycode << key.keysym << key.keystring << key.unused;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ListenedKey& key) {
    argument.beginStructure();
    argument >> key.keycode >> key.keysym >> key.keystring >> key.unused;
    argument.endStructure();
    return argument;
}

QDBusArgument& operator<<(QDBusArgument& argument, const ListeningMode& mode) {
    argument.beginStructure();
    argument << mode.synchronous << mode.preemptive << mode.global;
    argument.endStructure();
    return argument;
}

const QDBusArgument& operator>>(const QDBusArgument& argument, ListeningMode& mode) {
    argument.beginStructure();
    argument >> mode.synchronous >> mode.preemptive >> mode.global;
    argument.endStructure();
    return argument;
}

} // namespace

Q_DECLARE_METATYPE(ListenedKey)
Q_DECLARE_METATYPE(ListeningMode)

namespace tarnwell::testing {

namespace {

const QString connectionName = QStringLiteral("tarnwell-test-key-listener");
const QString listenerPath = QStringLiteral("/org/tarnwell/test/keylistener");
// The registry matches a listener's modifier mask exactly: one registration for each set of the modifiers Qt reports
// (Shift, Shift Lock, Control, Alt, Meta).
constexpr unsigned modifierSets = 1u << 5;
// Presses and releases.
constexpr unsigned pressesAndReleases = 0b11;

} // namespace

SlowKeyListener::SlowKeyListener(std::chrono::milliseconds delay)
    : delay_(delay),
      connection_(QDBusConnection::connectToBus(AccessibilityBus::address(std::chrono::seconds(25)), connectionName)) {
    qDBusRegisterMetaType<ListenedKey>();
    qDBusRegisterMetaType<QList<ListenedKey>>();
    qDBusRegisterMetaType<ListeningMode>();
    if (!connection_.isConnected() || !connection_.registerVirtualObject(listenerPath, this))
        return;
    // Qt's bridge hands keys on only while some client listens to the programs' events, as every screen reader does.
    const QDBusMessage events = connection_.call(QDBusMessage::createMethodCall(
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry"),
        QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("RegisterEvent"))
                                                     << QStringLiteral("object:state-changed:focused"));
    listening_ = events.type() == QDBusMessage::ReplyMessage;
    for (unsigned modifiers = 0; modifiers < modifierSets; ++modifiers) {
        QDBusMessage registration = QDBusMessage::createMethodCall(
            QStringLiteral("org.a11y.atspi.Registry"), QStringLiteral("/org/a11y/atspi/registry/deviceeventcontroller"),
            QStringLiteral("org.a11y.atspi.DeviceEventController"), QStringLiteral("RegisterKeystrokeListener"));
        registration.setArguments({QVariant::fromValue(QDBusObjectPath(listenerPath)),
                                   QVariant::fromValue(QList<ListenedKey>()), modifiers, pressesAndReleases,
                                   QVariant::fromValue(ListeningMode())});
        const QDBusMessage reply = connection_.call(registration);
        // Its answer says whether it grabbed the keys from the whole display too, which a program's listener does not
        // ask for.
        listening_ = listening_ && reply.type() == QDBusMessage::ReplyMessage;
    }
}

SlowKeyListener::~SlowKeyListener() {
    connection_.unregisterObject(listenerPath);
    QDBusConnection::disconnectFromBus(connectionName);
}

QString SlowKeyListener::introspect(const QString&) const {
    return QStringLiteral(R"xml(<interface name="org.a11y.atspi.DeviceEventListener">
  <method name="NotifyEvent"><arg direction="in" name="event" type="(uiuuisb)"/><arg direction="out" type="b"/></method>
</interface>
)xml");
}

bool SlowKeyListener::handleMessage(const QDBusMessage& message, const QDBusConnection& connection) {
    if (message.member() != QLatin1String("NotifyEvent") || message.arguments().isEmpty())
        return false;
    // The key as the program reports it: type, keysym, keycode, modifiers, time, text, whether it is text.
    const QDBusArgument key = message.arguments().constFirst().value<QDBusArgument>();
    uint type = 0, keycode = 0, modifiers = 0;
    int keysym = 0, time = 0;
    QString text;
    bool isText = false;
    key.beginStructure();
    key >> type >> keysym >> keycode >> modifiers >> time >> text >> isText;
    key.endStructure();
    keysHanded_.append(text);

    message.setDelayedReply(true);
    QTimer::singleShot(delay_, this, [connection, reply = message.createReply(false)] {
        connection.send(reply);
    });
    return true;
}

} // namespace tarnwell::testing
