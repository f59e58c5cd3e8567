#include "platform/kde/KWinScript.h"

#include <QDBusError>
#include <QDBusPendingCallWatcher>
#include <QtGlobal>

namespace tarnwell {

namespace {

const QString scriptingPath = QStringLiteral("/Scripting");
const QString scriptingInterface = QStringLiteral("org.kde.kwin.Scripting");
constexpr int attemptsWhileKWinStarts = 60;

} // namespace

const QString KWinScript::pluginName = QStringLiteral("tarnwell-focus-reporter");

KWinScript::KWinScript(QDBusConnection sessionBus, QString scriptPath, QObject* parent)
    : QObject(parent), bus_(std::move(sessionBus)), scriptPath_(std::move(scriptPath)) {
    retry_.setSingleShot(true);
    retry_.setInterval(1000);
    connect(&retry_, &QTimer::timeout, this, &KWinScript::load);
}

KWinScript::~KWinScript() {
    // Sent without waiting for the reply: the process may be about to exit.
    if (!instance_.isEmpty())
        bus_.send(scriptingCall(QStringLiteral("unloadScript")) << pluginName);
}

void KWinScript::loadInto(const QString& kwinUniqueName) {
    instance_ = kwinUniqueName;
    attemptsLeft_ = attemptsWhileKWinStarts;
    load();
}

void KWinScript::forgetInstance() {
    instance_.clear();
    retry_.stop();
}

void KWinScript::load() {
    --attemptsLeft_;
    // KWin handles one client's calls in the order they were sent, so the unload is done before the load.
    bus_.send(scriptingCall(QStringLiteral("unloadScript")) << pluginName);
    bus_.callWithCallback(scriptingCall(QStringLiteral("loadScript")) << scriptPath_ << pluginName, this,
                          SLOT(loaded(QDBusMessage)), SLOT(loadRefused(QDBusError)));
}

void KWinScript::loaded(const QDBusMessage& reply) {
    // The script's id, or -1 while a script of that name is still loaded.
    if (reply.arguments().value(0).toInt() < 0)
        qWarning("KWin kept an earlier copy of our script: that copy reports the active window.");
    auto* start = new QDBusPendingCallWatcher(bus_.asyncCall(scriptingCall(QStringLiteral("start"))), this);
    connect(start, &QDBusPendingCallWatcher::finished, this, [](QDBusPendingCallWatcher* call) {
        call->deleteLater();
        if (call->isError())
            qWarning("KWin did not start our script (%s): the active application is not tracked.",
                     qPrintable(call->error().name()));
    });
}

void KWinScript::loadRefused(const QDBusError& error) {
    const bool isStarting = error.type() == QDBusError::UnknownObject || error.type() == QDBusError::UnknownMethod;
    if (isStarting && attemptsLeft_ > 0 && !instance_.isEmpty()) {
        retry_.start();
        return;
    }
    qWarning("KWin refused our script (%s): the active application is not tracked.", qPrintable(error.name()));
}

QDBusMessage KWinScript::scriptingCall(const QString& method) const {
    return QDBusMessage::createMethodCall(instance_, scriptingPath, scriptingInterface, method);
}

} // namespace tarnwell
