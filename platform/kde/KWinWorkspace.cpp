#include "platform/kde/KWinWorkspace.h"

#include "tracking/configuration/ApplicationId.h"

#include <QCoreApplication>
#include <QDBusError>
#include <QDBusMessage>
#include <QDir>
#include <QtGlobal>

namespace tarnwell {

namespace {

const QString kwinService = QStringLiteral("org.kde.KWin");

} // namespace

const QString KWinWorkspace::busName = QStringLiteral("com.tarnwell.Tarnwell.KWin");
const QString KWinWorkspace::objectPath = QStringLiteral("/com/tarnwell/Tarnwell/KWin");

bool KWinWorkspace::isCurrentDesktop(const QString& xdgCurrentDesktop) {
    return xdgCurrentDesktop.split(QLatin1Char(':')).contains(QStringLiteral("KDE"));
}

QString KWinWorkspace::installedScriptPath() {
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") +
                           QLatin1String(applicationId) + QStringLiteral("/kwin/focus-reporter.js"));
}

KWinWorkspace::KWinWorkspace(QDBusConnection sessionBus, const QString& scriptPath,
                             NotificationCenter& notificationCenter, QObject* parent)
    : QObject(parent), bus_(std::move(sessionBus)), applications_(notificationCenter), script_(bus_, scriptPath),
      kwinWatcher_(kwinService, bus_, QDBusServiceWatcher::WatchForOwnerChange),
      // Asked for before KWin is, so the name is ours before KWin is asked to run the script.
      busName_(bus_, busName, QStringLiteral("KWin's reports of the active window")) {
    bus_.registerObject(objectPath, this, QDBusConnection::ExportScriptableSlots);
    connect(&kwinWatcher_, &QDBusServiceWatcher::serviceOwnerChanged, this, &KWinWorkspace::kwinOwnerChanged);
    bus_.callWithCallback(
        QDBusMessage::createMethodCall(QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
                                       QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetNameOwner"))
            << kwinService,
        this, SLOT(kwinOwnerFound(QDBusMessage)), SLOT(kwinMissing(QDBusError)));
}

KWinWorkspace::~KWinWorkspace() {
    bus_.unregisterObject(objectPath);
}

void KWinWorkspace::WindowActivated(const QString& desktopFileName, const QString& resourceClass,
                                    const QString& resourceName, const QString& pid, const QString& caption,
                                    const QString& windowId) {
    if (kwinOwner_.isEmpty() || message().service() != kwinOwner_) {
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("Only KWin reports active windows."));
        return;
    }
    bool isNumber = false;
    const qint64 processId = pid.toLongLong(&isNumber);
    applications_.windowActivated({desktopFileName, resourceName, resourceClass, {}}, isNumber ? processId : 0, caption,
                                  windowId);
}

void KWinWorkspace::kwinOwnerChanged(const QString&, const QString&, const QString& newOwner) {
    if (newOwner.isEmpty()) {
        kwinOwner_.clear();
        script_.forgetInstance();
        return;
    }
    trustKWin(newOwner);
}

void KWinWorkspace::kwinOwnerFound(const QDBusMessage& reply) {
    trustKWin(reply.arguments().value(0).toString());
}

void KWinWorkspace::kwinMissing(const QDBusError&) {
    qWarning("KWin is not on the session bus: the active application is not tracked until it is.");
}

void KWinWorkspace::trustKWin(const QString& uniqueName) {
    if (uniqueName.isEmpty() || uniqueName == kwinOwner_)
        return;
    kwinOwner_ = uniqueName;
    script_.loadInto(uniqueName);
}

} // namespace tarnwell
