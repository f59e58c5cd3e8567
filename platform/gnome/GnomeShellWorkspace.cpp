#include "platform/gnome/GnomeShellWorkspace.h"

#include <QDBusError>
#include <QDBusMessage>
#include <QtGlobal>

namespace tarnwell {

namespace {

const QString shellService = QStringLiteral("org.gnome.Shell");
const QString reporterPath = QStringLiteral("/com/tarnwell/Tarnwell/FocusReporter");
const QString reporterInterface = QStringLiteral("com.tarnwell.Tarnwell.FocusReporter");

} // namespace

const QString GnomeShellWorkspace::extensionUuid = QStringLiteral("tarnwell-focus@tarnwell.com");
const QString GnomeShellWorkspace::listenerName = QStringLiteral("com.tarnwell.Tarnwell.FocusListener");

bool GnomeShellWorkspace::isCurrentDesktop(const QString& xdgCurrentDesktop) {
    return xdgCurrentDesktop.split(QLatin1Char(':')).contains(QStringLiteral("GNOME"));
}

GnomeShellWorkspace::GnomeShellWorkspace(QDBusConnection sessionBus, NotificationCenter& notificationCenter,
                                         QObject* parent)
    : QObject(parent), applications_(notificationCenter),
      // Asked for before the shell is, so the extension knows us when our question reaches it.
      listenerName_(sessionBus, listenerName,
                    QStringLiteral("the GNOME Shell extension's reports of the focused window")) {
    // Naming the service makes Qt D-Bus take the signal only from the unique name that owns it, the shell.
    sessionBus.connect(shellService, reporterPath, reporterInterface, QStringLiteral("FocusChanged"), this,
                       SLOT(focusChanged(QString, QString, QString, int, QString)));
    sessionBus.callWithCallback(
        QDBusMessage::createMethodCall(shellService, reporterPath, reporterInterface, QStringLiteral("GetFocus")), this,
        SLOT(focusAnswered(QDBusMessage)), SLOT(focusUnanswered(QDBusError)));
}

void GnomeShellWorkspace::focusChanged(const QString& appId, const QString& wmClass, const QString& wmClassInstance,
                                       int pid, const QString& title) {
    applications_.windowActivated({appId, wmClassInstance, wmClass, {}}, pid, title);
}

void GnomeShellWorkspace::focusAnswered(const QDBusMessage& reply) {
    if (reply.signature() != QLatin1String("sssis")) {
        focusUnanswered(QDBusError(QDBusError::InvalidSignature, reply.signature()));
        return;
    }
    const QVariantList focus = reply.arguments();
    const QString appId = focus.at(0).toString();
    const QString wmClass = focus.at(1).toString();
    const QString wmClassInstance = focus.at(2).toString();
    // Nothing at all: no window has the focus.
    if (appId.isEmpty() && wmClass.isEmpty() && wmClassInstance.isEmpty())
        return;
    focusChanged(appId, wmClass, wmClassInstance, focus.at(3).toInt(), focus.at(4).toString());
}

void GnomeShellWorkspace::focusUnanswered(const QDBusError& error) {
    if (error.type() == QDBusError::ServiceUnknown) {
        qWarning("GNOME Shell is not on the session bus: the active application is not tracked.");
        return;
    }
    // Another program holds our name, which its own warning says; the extension reports to us once it is ours.
    if (error.type() == QDBusError::AccessDenied)
        return;
    qWarning("The Tarnwell GNOME Shell extension is not enabled, so the active application is not tracked. Enable "
             "it with \"gnome-extensions enable %s\" (after installing Tarnwell, log out and back in first so that "
             "the shell finds the extension).",
             qPrintable(extensionUuid));
}

} // namespace tarnwell
