/*
 * Answers at construction, with a blocking D-Bus property read and an X selection-owner query,
 * whether a tray host exists. If there is none, it arms three sources that all end in hostFound:
 * the watcher's name appearing on the bus, its StatusNotifierHostRegistered signal, and MANAGER
 * messages caught by the native event filter. hasHost_ is the shared state: once it is true, every
 * path returns early, so hostAppeared fires at most once.
 */
#include "ui/app/TrayHostWatcher.h"

#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>
#include <QDBusVariant>
#include <QGuiApplication>

#include <xcb/xcb.h>

namespace tarnwell {

namespace {

const QString watcherService = QStringLiteral("org.kde.StatusNotifierWatcher");
const QString watcherPath = QStringLiteral("/StatusNotifierWatcher");
const QString hostRegisteredProperty = QStringLiteral("IsStatusNotifierHostRegistered");
// The start waits this long at most for a watcher that does not answer.
constexpr int startQuestionMilliseconds = 2000;

// A standard Properties.Get on the watcher's own interface, used both by the blocking start
// question and by the later asynchronous ones.
QDBusMessage hostRegisteredQuestion() {
    QDBusMessage question = QDBusMessage::createMethodCall(
        watcherService, watcherPath, QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("Get"));
    question.setArguments({watcherService, hostRegisteredProperty});
    return question;
}

xcb_atom_t internedAtom(xcb_connection_t* connection, const QByteArray& name) {
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
    free(reply);
    return atom;
}

// The screen that DISPLAY names (":0.1" is screen 1), whose tray Qt's icon docks into.
int displayScreenNumber() {
    // ":0.1" gives 1, and ":0" has no dot and gives 0; a dot before the last colon, as in a host
    // name, does not count, so that also gives 0.
    const QByteArray display = qgetenv("DISPLAY");
    const qsizetype dot = display.lastIndexOf('.');
    return dot > display.lastIndexOf(':') ? display.mid(dot + 1).toInt() : 0;
}

xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    return x11 ? x11->connection() : nullptr;
}

} // namespace

TrayHostWatcher::TrayHostWatcher(QDBusConnection bus, QObject* parent)
    : QObject(parent), bus_(bus), serviceWatcher_(watcherService, bus, QDBusServiceWatcher::WatchForRegistration) {
    if (xcb_connection_t* connection = x11Connection()) {
        // Without X11 both atoms keep zero, which is XCB_ATOM_NONE, and that turns off the XEmbed
        // check and the event filter.
        traySelection_ = internedAtom(connection, "_NET_SYSTEM_TRAY_S" + QByteArray::number(displayScreenNumber()));
        managerAtom_ = internedAtom(connection, "MANAGER");
    }
    // Both questions are synchronous, so hasHost() is right as soon as construction returns; with
    // a host already found, nothing is connected.
    hasHost_ = statusNotifierHostRegistered() || xembedTrayOwned();
    if (hasHost_)
        return;
    // A watcher that comes with its host (a desktop's shell starting), and a host that registers with a watcher
    // already there (an extension enabled later).
    connect(&serviceWatcher_, &QDBusServiceWatcher::serviceRegistered, this,
            &TrayHostWatcher::askStatusNotifierWatcher);
    bus_.connect(watcherService, watcherPath, watcherService, QStringLiteral("StatusNotifierHostRegistered"), this,
                 SLOT(askStatusNotifierWatcher()));
    // Qt's X11 connection already listens to the root window's structure events, which carry MANAGER messages.
    if (traySelection_ != XCB_ATOM_NONE)
        QCoreApplication::instance()->installNativeEventFilter(this);
}

TrayHostWatcher::~TrayHostWatcher() {
    if (QCoreApplication::instance())
        QCoreApplication::instance()->removeNativeEventFilter(this);
}

bool TrayHostWatcher::statusNotifierHostRegistered() {
    // With no bus, or no watcher owning its name, there is nobody to ask, so the answer is false
    // without a call.
    if (!bus_.isConnected() || !bus_.interface()->isServiceRegistered(watcherService))
        return false;
    const QDBusMessage reply = bus_.call(hostRegisteredQuestion(), QDBus::Block, startQuestionMilliseconds);
    // An error, a timeout or an empty reply counts as no host; the value arrives wrapped in a
    // QDBusVariant that has to be unwrapped first.
    return reply.type() == QDBusMessage::ReplyMessage && !reply.arguments().isEmpty() &&
           reply.arguments().constFirst().value<QDBusVariant>().variant().toBool();
}

void TrayHostWatcher::askStatusNotifierWatcher() {
    if (hasHost_)
        return;
    // Parented to this object, so a pending call goes with it; when it finishes it deletes itself
    // on a later turn.
    auto* pending = new QDBusPendingCallWatcher(bus_.asyncCall(hostRegisteredQuestion()), this);
    connect(pending, &QDBusPendingCallWatcher::finished, this, [this](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        const QDBusPendingReply<QDBusVariant> reply = *call;
        if (!reply.isError() && reply.value().variant().toBool())
            hostFound();
    });
}

bool TrayHostWatcher::xembedTrayOwned() {
    xcb_connection_t* connection = x11Connection();
    if (!connection || traySelection_ == XCB_ATOM_NONE)
        return false;
    xcb_get_selection_owner_reply_t* reply =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, traySelection_), nullptr);
    const bool owned = reply && reply->owner != XCB_WINDOW_NONE;
    free(reply);
    return owned;
}

bool TrayHostWatcher::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    if (hasHost_ || eventType != "xcb_generic_event_t")
        return false;
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // The top bit marks events sent by another client, as MANAGER messages are, so it is masked
    // off before the type is compared.
    if ((event->response_type & 0x7f) != XCB_CLIENT_MESSAGE)
        return false;
    const auto* clientMessage = static_cast<const xcb_client_message_event_t*>(message);
    // A new owner of the tray selection announces it: the selection is the message's second value.
    if (clientMessage->type == managerAtom_ && clientMessage->format == 32 &&
        clientMessage->data.data32[1] == traySelection_)
        hostFound();
    return false;
}

void TrayHostWatcher::hostFound() {
    if (hasHost_)
        return;
    // Set before emitting, so a second source firing, or a slot calling back in, finds the host
    // already known.
    hasHost_ = true;
    emit hostAppeared();
}

} // namespace tarnwell
