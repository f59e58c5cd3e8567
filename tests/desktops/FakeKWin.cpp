/*
 * Serves KWin's scripting interface for tests and runs each loaded script in its own JavaScript
 * engine. loadScript records a Script under its plugin name, and start() runs every Script not yet
 * running, with a prelude that defines workspace, callDBus, activate and retitleActiveClient.
 * activate() and retitleActiveClient() then call those prelude functions in each running script. A
 * script's callDBus adds an asynchronous call to the shared scriptCalls_ list, which
 * scriptCallsAnswered waits on and empties. Until makeScriptingReady(), /Scripting is held by
 * StartingUp, which refuses every loadScript.
 */
#include "tests/desktops/FakeKWin.h"

#include <QDBusContext>
#include <QFile>
#include <QTest>

#include <algorithm>

namespace tarnwell::testing {

// One loaded script with an engine of its own, as KWin gives each script.
class FakeKWin::Script : public QObject {
    Q_OBJECT

public:
    Script(QString filePath, QDBusConnection bus, QStringList& errors, QList<QDBusPendingCall>& calls)
        : filePath_(std::move(filePath)), bus_(std::move(bus)), errors_(errors), calls_(calls) {}

    QJSEngine engine;
    bool isRunning = false;

    // isRunning is set before the file is opened, so an unreadable file still counts as running
    // and a later start() does not try it again.
    void run(const QJSValue& activeClient) {
        isRunning = true;
        QFile file(filePath_);
        if (!file.open(QIODevice::ReadOnly)) {
            errors_.append(QStringLiteral("cannot read ") + filePath_);
            return;
        }
        // The Script is owned by the unique_ptr in FakeKWin's scripts_, so the engine's garbage
        // collector must not delete it.
        QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
        engine.globalObject().setProperty(QStringLiteral("kwin"), engine.newQObject(this));
        // The prelude must run before the script file so the script finds workspace and callDBus.
        // activate and retitleActiveClient are later looked up by name from C++.
        check(engine.evaluate(QStringLiteral(R"(
            var workspace = {
                activeClient: null,
                clientActivated: { handlers: [], connect: function (handler) { this.handlers.push(handler); } },
            };
            function callDBus() { kwin.callDBus(Array.prototype.slice.call(arguments)); }
            function activate(client) {
                workspace.activeClient = client;
                workspace.clientActivated.handlers.forEach(function (handler) { handler(client); });
            }
            function retitleActiveClient(caption) {
                workspace.activeClient.caption = caption;
                workspace.activeClient.captionChanged.handlers.forEach(function (handler) { handler(); });
            })")));
        // Set after the prelude, whose literal starts activeClient as null.
        engine.globalObject()
            .property(QStringLiteral("workspace"))
            .setProperty(QStringLiteral("activeClient"), activeClient);
        // Passing filePath_ as the file name ties an error's lineNumber to the script file.
        check(engine.evaluate(QString::fromUtf8(file.readAll()), filePath_));
    }

    void activate(const QJSValue& client) {
        check(engine.globalObject().property(QStringLiteral("activate")).call({client}));
    }

    void retitleActiveClient(const QString& caption) {
        check(engine.globalObject().property(QStringLiteral("retitleActiveClient")).call({caption}));
    }

    // KWin 5.27 sends each argument given after the method as QJSValue::toVariant() makes it.
    Q_INVOKABLE void callDBus(const QVariantList& arguments) {
        // The first four arguments address the call and the rest become its arguments:
        // callDBus("s", "/p", "i", "M", 1, "a") sends M with [1, "a"]. With fewer than four,
        // nothing is sent and a script error is recorded.
        if (arguments.size() < 4) {
            errors_.append(QStringLiteral("callDBus needs service, path, interface and method"));
            return;
        }
        auto call = QDBusMessage::createMethodCall(arguments[0].toString(), arguments[1].toString(),
                                                   arguments[2].toString(), arguments[3].toString());
        call.setArguments(arguments.mid(4));
        // The call is not awaited here. It goes into FakeKWin's scriptCalls_ so that
        // scriptCallsAnswered can wait for it.
        calls_.append(bus_.asyncCall(call));
    }

private:
    // Produces entries such as "path.js:12: TypeError: …".
    void check(const QJSValue& result) {
        if (result.isError())
            errors_.append(
                QStringLiteral("%1:%2: %3")
                    .arg(filePath_, result.property(QStringLiteral("lineNumber")).toString(), result.toString()));
    }

    QString filePath_;
    QDBusConnection bus_;
    // These refer to FakeKWin's lists, and a Script lives only inside FakeKWin's scripts_, so the
    // lists outlive it.
    QStringList& errors_;
    QList<QDBusPendingCall>& calls_;
};

// /Scripting while KWin starts: no object is there yet, and the bus says so.
class FakeKWin::StartingUp : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.kde.kwin.Scripting")

public:
    explicit StartingUp(int& refusedCalls) : refusedCalls_(refusedCalls) {}

public slots:
    int loadScript(const QString&, const QString&) {
        ++refusedCalls_;
        // Once an error reply is sent, QtDBus discards the slot's return value.
        sendErrorReply(QDBusError::UnknownObject, QStringLiteral("No such object path '/Scripting'"));
        return 0;
    }

private:
    int& refusedCalls_;
};

FakeKWin::FakeKWin(bool isScriptingReady) : peer_(QStringLiteral("fake-kwin")) {
    // The bus name is taken in both cases, so a client can see org.kde.KWin owned while /Scripting
    // still refuses calls.
    peer_.bus().registerService(QStringLiteral("org.kde.KWin"));
    if (isScriptingReady) {
        makeScriptingReady();
        return;
    }
    startingUp_ = std::make_unique<StartingUp>(refusedCalls);
    peer_.bus().registerObject(QStringLiteral("/Scripting"), startingUp_.get(), QDBusConnection::ExportAllSlots);
}

void FakeKWin::makeScriptingReady() {
    // A path holds one object, so StartingUp is taken off before this object is registered, and it
    // is deleted only after the bus can no longer reach it.
    peer_.bus().unregisterObject(QStringLiteral("/Scripting"));
    startingUp_.reset();
    peer_.bus().registerObject(QStringLiteral("/Scripting"), this, QDBusConnection::ExportAllSlots);
}

FakeKWin::~FakeKWin() {
    // Off the bus before its parts go: a call the bus's thread takes in meanwhile must not find a half-destroyed
    // stand-in.
    peer_.bus().unregisterObject(QStringLiteral("/Scripting"));
}

void FakeKWin::setActiveClient(const std::optional<KWinClient>& client) {
    // Only stored: running scripts are not told, and only a script run by a later start() reads
    // it.
    activeClient_ = client;
}

bool FakeKWin::activate(const std::optional<KWinClient>& client) {
    activeClient_ = client;
    // Each script gets a client object built in its own engine, because a QJSValue belongs to the
    // engine that made it.
    for (const auto& [name, script] : scripts_)
        if (script->isRunning)
            script->activate(toScript(script->engine, client));
    return scriptCallsAnswered();
}

bool FakeKWin::retitleActiveClient(const QString& caption) {
    // The stored copy keeps the new caption, so a script started later sees it.
    if (activeClient_)
        activeClient_->caption = caption;
    for (const auto& [name, script] : scripts_)
        if (script->isRunning)
            script->retitleActiveClient(caption);
    return scriptCallsAnswered();
}

bool FakeKWin::scriptCallsAnswered() {
    // Waits at most 5000 ms for every queued call to finish.
    const bool answered = QTest::qWaitFor(
        [this] { return std::ranges::all_of(scriptCalls_, [](const auto& call) { return call.isFinished(); }); }, 5000);
    // std::exchange empties the list, so each call is checked once and the next wait starts empty.
    for (const QDBusPendingCall& call : std::exchange(scriptCalls_, {}))
        if (call.isError())
            scriptErrors.append(QStringLiteral("the script's call was refused: ") + call.error().message());
    return answered;
}

int FakeKWin::loadScript(const QString& filePath, const QString& pluginName) {
    // Recorded even when the load is refused.
    calls.append(QStringLiteral("loadScript %1 %2").arg(filePath, pluginName));
    // A duplicate plugin name returns -1 and keeps the script already loaded. Otherwise the result
    // is the new count minus one: the first load gives 0, the second 1.
    if (scripts_.contains(pluginName))
        return -1;
    scripts_.emplace(pluginName, std::make_unique<Script>(filePath, peer_.bus(), scriptErrors, scriptCalls_));
    return int(scripts_.size()) - 1;
}

bool FakeKWin::unloadScript(const QString& pluginName) {
    calls.append(QStringLiteral("unloadScript ") + pluginName);
    // Erasing destroys the Script with its engine. Returns false if no script has that plugin
    // name.
    return scripts_.erase(pluginName) > 0;
}

bool FakeKWin::isScriptLoaded(const QString& pluginName) const {
    return scripts_.contains(pluginName);
}

void FakeKWin::start() {
    calls.append(QStringLiteral("start"));
    // Only scripts not yet running are run, so a second start() after another load runs just the
    // new script, which finds the active client stored at that moment.
    for (const auto& [name, script] : scripts_)
        if (!script->isRunning)
            script->run(toScript(script->engine, activeClient_));
}

QJSValue FakeKWin::toScript(QJSEngine& engine, const std::optional<KWinClient>& client) const {
    // No window is JavaScript null, as workspace.activeClient is when nothing is focused.
    if (!client)
        return QJSValue(QJSValue::NullValue);
    QJSValue object = engine.newObject();
    object.setProperty(QStringLiteral("desktopFileName"), client->desktopFileName);
    object.setProperty(QStringLiteral("resourceClass"), client->resourceClass);
    object.setProperty(QStringLiteral("resourceName"), client->resourceName);
    object.setProperty(QStringLiteral("pid"), double(client->pid));
    object.setProperty(QStringLiteral("caption"), client->caption);
    object.setProperty(QStringLiteral("internalId"), client->internalId);
    // Each client object gets its own handler list. A handler connected on one client is therefore
    // not called when a later client's caption changes.
    object.setProperty(QStringLiteral("captionChanged"),
                       engine.evaluate(QStringLiteral("({ handlers: [], connect: function (handler) { "
                                                      "this.handlers.push(handler); }, disconnect: function (handler) "
                                                      "{ this.handlers = this.handlers.filter(function (h) { return h "
                                                      "!== handler; }); } })")));
    return object;
}

} // namespace tarnwell::testing

#include "FakeKWin.moc"
