#pragma once

#include "tests/platform/BusPeer.h"

#include <QDBusPendingCall>
#include <QJSEngine>
#include <QObject>

#include <memory>
#include <optional>

namespace tarnwell::testing {

// A window as a KWin 5.27 script sees it: the properties our script reads.
struct KWinClient {
    QString desktopFileName;
    QString resourceClass;
    QString resourceName;
    qint64 pid = 0;
    QString caption;
    // KWin's lasting id of the window, a UUID in braces as a script reads it.
    QString internalId;
};

// KWin's scripting interface (org.kde.kwin.Scripting at /Scripting) on a bus connection of its own that owns
// org.kde.KWin. A started script runs as in KWin 5.27, in a JavaScript engine with the parts of KWin's script API
// that ours uses: `workspace` (its activeClient and clientActivated, and a client's caption and captionChanged,
// which the test drives) and `callDBus`, which
// sends the call from this connection with each argument as KWin converts it. So the shipped script itself is what
// reaches the workspace, and a mistake in it shows in `scriptErrors`.
class FakeKWin : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")

public:
    // The calls received, in order: "loadScript <path> <plugin>", "start", "unloadScript <plugin>".
    QStringList calls;
    // Uncaught JavaScript errors of the scripts, with their line.
    QStringList scriptErrors;
    // Calls refused while the scripting interface was not up.
    int refusedCalls = 0;

    // KWin takes its bus name before its scripting interface is up; `isScriptingReady` false stands still there
    // until makeScriptingReady().
    explicit FakeKWin(bool isScriptingReady = true);
    ~FakeKWin() override;

    void makeScriptingReady();

    // The active window that a script started later finds.
    void setActiveClient(const std::optional<KWinClient>& client);
    // Activates the window (none: focus on no window) and tells the running scripts, as KWin does. True once
    // every call the scripts made has been answered, so the callee has handled them.
    [[nodiscard]] bool activate(const std::optional<KWinClient>& client);
    // The active window takes another caption, which KWin tells the scripts that follow it. True as activate().
    [[nodiscard]] bool retitleActiveClient(const QString& caption);

public slots:
    int loadScript(const QString& filePath, const QString& pluginName);
    bool unloadScript(const QString& pluginName);
    bool isScriptLoaded(const QString& pluginName) const;
    void start();

private:
    class Script;
    class StartingUp;
    QJSValue toScript(QJSEngine& engine, const std::optional<KWinClient>& client) const;
    bool scriptCallsAnswered();

    BusPeer peer_;
    std::unique_ptr<StartingUp> startingUp_;
    QList<QDBusPendingCall> scriptCalls_;
    std::optional<KWinClient> activeClient_;
    std::map<QString, std::unique_ptr<Script>> scripts_;
};

} // namespace tarnwell::testing
