/*
 * Tests KWinWorkspace against a FakeKWin on the session bus. init builds fresh installed
 * applications, a FakeKWin and a WorkspacePosts for each test. A test then starts the workspace,
 * drives window activations or process exits through kwin, and checks what lands in posts'
 * activations and terminations and what the workspace reports as frontmost. startWorkspace waits
 * until kwin has recorded "start", so any test that reads kwin->calls or activates a window must
 * call it first. cleanup destroys the workspace before kwin, waits for the unload call, and fails
 * the test on any script error kwin gathered. KWinContractDesktop gives the ContractDesktop
 * interface a KWinWorkspace and window activations through its own FakeKWin.
 */
#include "platform/kde/KWinScript.h"
#include "platform/kde/KWinWorkspace.h"
#include "tests/desktops/FakeKWin.h"
#include "tests/desktops/WindowProcess.h"
#include "tests/platform/InstalledApplications.h"
#include "tests/support/PostedApplications.h"
#include "tests/support/WorkspaceContract.h"

#include <QFileInfo>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

// Lets KWinClient travel through a QTest data column and QFETCH in
// identifiesTheApplicationOfTheActiveWindow.
Q_DECLARE_METATYPE(tarnwell::testing::KWinClient)

namespace {

// The third field is the resource class lowercased, so "Alpha" gives "alpha"; pid, caption and
// internal id default to 0 and empty strings.
KWinClient windowOf(const QString& desktopFileName, const QString& resourceClass, qint64 pid = 0,
                    const QString& caption = {}, const QString& internalId = {}) {
    return {desktopFileName, resourceClass, resourceClass.toLower(), pid, caption, internalId};
}

// What the tests expect to be posted for a window of class "Alpha" with no desktop file name: name
// and id are both "Alpha".
const RunningApplication alpha{QStringLiteral("Alpha"), QStringLiteral("Alpha")};

} // namespace

class KWinWorkspaceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<InstalledApplications> installed;
    std::unique_ptr<FakeKWin> kwin;
    std::unique_ptr<WorkspacePosts> posts;
    std::unique_ptr<KWinWorkspace> workspace;

    // The five-second wait for "start" means that every call the workspace makes at startup is
    // already in kwin->calls when this returns, which the exact list comparison in
    // loadsTheShippedScriptAtStartAndUnloadsItWhenGone relies on.
    void startWorkspace() {
        workspace = std::make_unique<KWinWorkspace>(QDBusConnection::sessionBus(), KWinWorkspace::installedScriptPath(),
                                                    posts->center);
        QTRY_VERIFY_WITH_TIMEOUT(kwin->calls.contains(QStringLiteral("start")), 5000);
    }

private slots:
    // The workspace is not built here but by each test, which is why cleanup checks it before
    // resetting it.
    void init() {
        installed = std::make_unique<InstalledApplications>();
        kwin = std::make_unique<FakeKWin>();
        posts = std::make_unique<WorkspacePosts>();
    }

    void cleanup() {
        // The stand-in leaves the bus only once the workspace's last call, the unload, is in.
        if (workspace) {
            workspace.reset();
            // Only the last recorded call is compared, so any number of earlier calls is allowed
            // as long as the plugin's unload comes last.
            QTRY_COMPARE_WITH_TIMEOUT(kwin->calls.value(kwin->calls.size() - 1),
                                      QStringLiteral("unloadScript ") + KWinScript::pluginName, 5000);
        }
        // Script errors kwin collected during the test fail it here, printed one per line.
        QVERIFY2(kwin->scriptErrors.isEmpty(), qPrintable(kwin->scriptErrors.join(QLatin1Char('\n'))));
        kwin.reset();
        roundTrip(QDBusConnection::sessionBus());
    }

    void loadsTheShippedScriptAtStartAndUnloadsItWhenGone() {
        const QString script = KWinWorkspace::installedScriptPath();
        QVERIFY2(QFileInfo::exists(script), qPrintable(script));
        startWorkspace();
        const QString plugin = KWinScript::pluginName;
        // A copy left by a run that crashed goes first, so the shipped version is the one that runs.
        QCOMPARE(kwin->calls,
                 (QStringList{QStringLiteral("unloadScript ") + plugin,
                              QStringLiteral("loadScript %1 %2").arg(script, plugin), QStringLiteral("start")}));
        // Destroying the workspace adds its fourth call, the unload, after the three checked
        // above; the wait is on the count, then the last entry is checked.
        workspace.reset();
        QTRY_COMPARE_WITH_TIMEOUT(kwin->calls.size(), 4, 5000);
        QCOMPARE(kwin->calls.last(), QStringLiteral("unloadScript ") + plugin);
        QVERIFY(!kwin->isScriptLoaded(plugin));
    }

    // A FakeKWin built with false refuses calls until makeScriptingReady, so the workspace is
    // built by hand rather than through startWorkspace, which would wait for a "start" that cannot
    // come yet.
    void waitsForKWinsScriptingInterfaceAfterItsName() {
        kwin.reset();
        kwin = std::make_unique<FakeKWin>(false);
        workspace = std::make_unique<KWinWorkspace>(QDBusConnection::sessionBus(), KWinWorkspace::installedScriptPath(),
                                                    posts->center);
        kwin->setActiveClient(windowOf({}, "Alpha"));
        // At least one refused call proves the workspace reached kwin before its scripting
        // interface was ready.
        QTRY_VERIFY_WITH_TIMEOUT(kwin->refusedCalls > 0, 5000);
        kwin->makeScriptingReady();
        // The longer ten-second wait leaves room for the workspace to reach kwin again once it is
        // ready; the window set as active before then is finally posted as alpha.
        QTRY_COMPARE_WITH_TIMEOUT(posts->activations.applications, QList{alpha}, 10000);
    }

    // One row: a window whose desktop file name matches an installed entry; the expected
    // application takes its name from the entry's Name line and an id unlike the file name.
    void identifiesTheApplicationOfTheActiveWindow_data() {
        QTest::addColumn<QString>("entryPath");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<KWinClient>("window");
        QTest::addColumn<RunningApplication>("expected");
        QTest::newRow("Chrome on Wayland")
            << "google-chrome.desktop"
            << QByteArray("[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=/usr/bin/google-chrome\n")
            << windowOf("google-chrome", "google-chrome")
            << RunningApplication{QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome")};
    }

    void identifiesTheApplicationOfTheActiveWindow() {
        QFETCH(QString, entryPath);
        QFETCH(QByteArray, entry);
        QFETCH(KWinClient, window);
        QFETCH(RunningApplication, expected);
        installed->install(entryPath, entry);
        startWorkspace();
        // Before any activation no application is frontmost.
        QVERIFY(!workspace->frontmostApplication());

        QVERIFY(kwin->activate(window));

        // The checks follow activate with no wait, so they hold only if the report has been
        // handled by the time activate returns true.
        QCOMPARE(posts->activations.applications, QList{expected});
        QCOMPARE(workspace->frontmostApplication(), std::optional(expected));
    }

    // The window that was active when the script started counts as the first activation.
    void postsTheWindowActiveWhenTheScriptStarts() {
        // The client is active before the workspace starts, so only the script's start can report
        // it.
        kwin->setActiveClient(windowOf({}, "Alpha"));
        startWorkspace();
        QTRY_COMPARE_WITH_TIMEOUT(posts->activations.applications, QList{alpha}, 5000);
        // Activating the same window again adds no entry: the list still holds a single alpha.
        QVERIFY(kwin->activate(windowOf({}, "Alpha")));
        QCOMPARE(posts->activations.applications, QList{alpha});
        QCOMPARE(workspace->frontmostApplication(), std::optional(alpha));
    }

    // The browser queries learn the active window's process, caption and id, and each later caption of that window
    // (a tab switch), which is no new activation; another window of the same caption has an id of its own.
    void tellsTheBrowserQueriesTheActiveWindowAndItsCaption() {
        startWorkspace();
        // The test's own pid gives the window a process that exists for the whole test.
        const qint64 pid = QCoreApplication::applicationPid();
        const QString firstId = QStringLiteral("{6f1c1a4e-0000-4000-8000-000000000001}");
        const QString secondId = QStringLiteral("{6f1c1a4e-0000-4000-8000-000000000002}");
        QVERIFY(kwin->activate(windowOf({}, "Alpha", pid, QStringLiteral("First page - Alpha"), firstId)));
        // Each call of the lambda asks frontmostProcess afresh, so every comparison reads the
        // state after the latest activation or retitle.
        const auto frontmost = [&] { return workspace->frontmostProcess()->get(); };
        QCOMPARE(frontmost().pid, pid);
        QCOMPARE(frontmost().windowTitle, QStringLiteral("First page - Alpha"));
        QCOMPARE(frontmost().windowId, firstId);

        // A retitle changes the caption but keeps the first id, and posts no activation.
        QVERIFY(kwin->retitleActiveClient(QStringLiteral("Second page - Alpha")));
        QCOMPARE(frontmost().windowTitle, QStringLiteral("Second page - Alpha"));
        QCOMPARE(frontmost().windowId, firstId);

        // A different window with the same caption switches the id; as it belongs to the same
        // application, activations still hold one alpha.
        QVERIFY(kwin->activate(windowOf({}, "Alpha", pid, QStringLiteral("Second page - Alpha"), secondId)));
        QCOMPARE(frontmost().windowId, secondId);
        QCOMPARE(posts->activations.applications, QList{alpha});
        QVERIFY(kwin->scriptErrors.isEmpty());
    }

    void refusesReportsFromAnyoneButKWin() {
        startWorkspace();
        // A second bus connection under another name sends a WindowActivated call with the six
        // string arguments of a report, the pid given as "0".
        BusPeer impostor(QStringLiteral("impostor"));
        auto report = QDBusMessage::createMethodCall(KWinWorkspace::busName, KWinWorkspace::objectPath,
                                                     QStringLiteral("com.tarnwell.Tarnwell.KWin"),
                                                     QStringLiteral("WindowActivated"));
        report << QStringLiteral("evil") << QStringLiteral("Evil") << QStringLiteral("evil") << QStringLiteral("0")
               << QStringLiteral("Evil window") << QStringLiteral("{evil}");
        const QDBusPendingCall answer = impostor.bus().asyncCall(report);
        QTRY_VERIFY_WITH_TIMEOUT(answer.isFinished(), 5000);
        // The workspace answers with AccessDenied and posts nothing for it.
        QCOMPARE(answer.error().type(), QDBusError::AccessDenied);
        QVERIFY(posts->activations.applications.isEmpty());
        // The report through kwin still works afterwards, so the refusal concerned only the
        // sender.
        QVERIFY(kwin->activate(windowOf({}, "Alpha")));
        QCOMPARE(posts->activations.applications, QList{alpha});
    }

    void postsATerminationWhenTheApplicationsLastProcessExits_data() {
        QTest::addColumn<QStringList>("classes"); // one process each, active in turn, ended in this order
        QTest::addColumn<QList<RunningApplication>>("expected");
        const RunningApplication ghost{QStringLiteral("Ghost"), QStringLiteral("Ghost")};
        QTest::newRow("process exits") << QStringList{"Ghost"} << QList{ghost};
        // Two processes of one class yield a single Ghost termination, not one per process.
        QTest::newRow("two processes of one application: the last one's exit")
            << QStringList{"Ghost", "Ghost"} << QList{ghost};
        // Terminations come in the order the processes end: ghost first, then alpha.
        QTest::newRow("two applications") << QStringList{"Ghost", "Alpha"} << QList{ghost, alpha};
        // Spotify's MPRIS name posts its quit.
        QTest::newRow("player exits") << QStringList{"Spotify"} << QList<RunningApplication>{};
    }

    void postsATerminationWhenTheApplicationsLastProcessExits() {
        QFETCH(QStringList, classes);
        QFETCH(QList<RunningApplication>, expected);
        startWorkspace();
        // Each class gets its own WindowProcess, whose pid goes into the activated window, so
        // ending that process is what the workspace must notice.
        std::vector<std::unique_ptr<WindowProcess>> processes;
        for (const QString& windowClass : classes) {
            processes.push_back(std::make_unique<WindowProcess>());
            QVERIFY(kwin->activate(windowOf({}, windowClass, processes.back()->pid())));
        }
        for (auto& process : processes)
            process->end();
        // Compared with no wait once every end() has returned.
        QCOMPARE(posts->terminations.applications, expected);
        // With every process ended, no frontmost application remains.
        QVERIFY(!workspace->frontmostApplication());
    }
};

namespace {

// KWin's stand-in running our script, which reports each window KWin activates.
class KWinContractDesktop final : public ContractDesktop {
public:
    // The wait matches any call starting with "unloadScript", then script errors fail the contract
    // the same way cleanup fails a test.
    ~KWinContractDesktop() override {
        // The stand-in leaves the bus only once the workspace's last call, the unload, is in.
        QVERIFY(QTest::qWaitFor(
            [this] { return kwin_.calls.value(kwin_.calls.size() - 1).startsWith(QStringLiteral("unloadScript")); },
            5000));
        QVERIFY2(kwin_.scriptErrors.isEmpty(), qPrintable(kwin_.scriptErrors.join(QLatin1Char('\n'))));
    }

    // A workspace whose "start" kwin never records within five seconds is handed back as null.
    std::unique_ptr<WorkspaceProtocol> workspace(NotificationCenter& center) override {
        auto workspace = std::make_unique<KWinWorkspace>(QDBusConnection::sessionBus(),
                                                         KWinWorkspace::installedScriptPath(), center);
        if (!QTest::qWaitFor([this] { return kwin_.calls.contains(QStringLiteral("start")); }, 5000))
            return nullptr;
        return workspace;
    }
    // Only the app id and the window class reach windowOf; pid, caption and id keep their
    // defaults.
    bool activate(const Window& window) override { return kwin_.activate(windowOf(window.appId, window.windowClass)); }
    // std::nullopt activates no window at all.
    bool activateNoWindow() override { return kwin_.activate(std::nullopt); }

private:
    FakeKWin kwin_;
};

} // namespace

TARNWELL_WORKSPACE_CONTRACT_MAIN(KWinWorkspaceTest, KWinContractDesktop)
#include "tst_kwinworkspace.moc"
