#pragma once

#include <QDBusConnection>
#include <QDBusMessage>
#include <QObject>
#include <QTimer>

namespace tarnwell {

// Our script inside KWin, loaded through KWin's scripting interface on the session bus and unloaded again when this
// object goes. Every call is asynchronous and goes to the unique name of the KWin instance the caller trusts, so the
// script runs in that instance and no other. KWin takes its bus name before its scripting interface is up, so a
// Tarnwell started with the session may ask too early: it asks again each second, for a minute. Main thread.
class KWinScript final : public QObject {
    Q_OBJECT

public:
    // The name KWin knows the script by: one per user, since one Tarnwell runs per user.
    static const QString pluginName;

    KWinScript(QDBusConnection sessionBus, QString scriptPath, QObject* parent = nullptr);
    // Unloads the script from the instance it was last loaded into.
    ~KWinScript() override;

    // Loads the script into the KWin instance that owns `kwinUniqueName` and starts it. A script of that name left
    // loaded by an earlier run that ended without unloading it (a crash) is unloaded first, so the shipped version
    // is the one that runs.
    void loadInto(const QString& kwinUniqueName);
    // The instance has left the bus, and its scripts with it: there is nothing to unload.
    void forgetInstance();

private slots:
    void loaded(const QDBusMessage& reply);
    void loadRefused(const QDBusError& error);

private:
    void load();
    QDBusMessage scriptingCall(const QString& method) const;

    QDBusConnection bus_;
    QString scriptPath_;
    // The unique name of the instance asked to run the script; empty when none is.
    QString instance_;
    QTimer retry_;
    int attemptsLeft_ = 0;
};

} // namespace tarnwell
