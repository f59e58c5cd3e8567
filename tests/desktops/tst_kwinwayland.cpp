/*
 * Runs the real KWin headless with the workspace's installed script and drives one sequence
 * through it: two windows from processes of their own, a retitle, the end of a window's process
 * and the focus passing back, then the script's unloading once the workspace is gone. KWin is
 * another process, so each step polls for up to 20000 ms instead of waiting on a reply.
 */
#include "platform/kde/KWinScript.h"
#include "platform/kde/KWinWorkspace.h"
#include "tests/desktops/DesktopPrograms.h"
#include "tests/desktops/HeadlessKWin.h"
#include "tests/platform/InstalledApplications.h"
#include "tests/support/PostedApplications.h"

#include <QDBusReply>
#include <QElapsedTimer>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

// Names match the Name lines of the desktop files installed below, ids match their file names
// without ".desktop".
const RunningApplication exampleAlpha{QStringLiteral("Example Alpha"), QStringLiteral("org.example.Alpha")};
const RunningApplication exampleBeta{QStringLiteral("Example Beta"), QStringLiteral("org.example.Beta")};

// Asks KWin, another process, and waits for its answer.
bool scriptIsLoaded() {
    auto isLoaded =
        QDBusMessage::createMethodCall(QStringLiteral("org.kde.KWin"), QStringLiteral("/Scripting"),
                                       QStringLiteral("org.kde.kwin.Scripting"), QStringLiteral("isScriptLoaded"));
    isLoaded << KWinScript::pluginName;
    const QDBusReply<bool> loaded = QDBusConnection::sessionBus().call(isLoaded);
    // A failed or invalid reply counts as loaded, so the wait below passes only on an explicit
    // false from KWin.
    return !loaded.isValid() || loaded.value();
}

} // namespace

// Our script in the real KWin 5.27, headless, with Wayland windows of processes of their own.
class KWinWaylandTest : public QObject {
    Q_OBJECT

private slots:
    void reportsTheActiveApplicationThroughTheShippedScript() {
        InstalledApplications installed;
        installed.install(QStringLiteral("org.example.Alpha.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Example Alpha\nExec=alpha\n");
        installed.install(QStringLiteral("org.example.Beta.desktop"),
                          "[Desktop Entry]\nType=Application\nName=Example Beta\nExec=beta\n");
        QElapsedTimer started;
        started.start();
        HeadlessKWin kwin;
        // The compositor's log is the failure message if KWin never takes its name.
        QTRY_VERIFY2_WITH_TIMEOUT(HeadlessKWin::isOnBus(), kwin.log().constData(), 30000);
        qInfo("KWin was on the bus after %lld ms", started.elapsed());

        NotificationCenter center;
        PostedApplications activations(center, WorkspaceNotification::didActivateApplication);
        PostedApplications terminations(center, WorkspaceNotification::didTerminateApplication);
        // Created once KWin owns its bus name, so the workspace's calls to KWin have a receiver.
        auto workspace = std::make_unique<KWinWorkspace>(QDBusConnection::sessionBus(),
                                                         KWinWorkspace::installedScriptPath(), center);

        kwin.openWindow(QStringLiteral("org.example.Alpha"));
        QTRY_COMPARE_WITH_TIMEOUT(activations.applications, QList{exampleAlpha}, 20000);
        const int beta = kwin.openWindow(QStringLiteral("org.example.Beta"));
        // The braced list is in parentheses because its comma would otherwise split the macro's
        // arguments.
        QTRY_COMPARE_WITH_TIMEOUT(activations.applications, (QList{exampleAlpha, exampleBeta}), 20000);
        QCOMPARE(workspace->frontmostApplication(), std::optional(exampleBeta));
        // The browser queries learn the active window's process and caption, and its later captions.
        QCOMPARE(workspace->frontmostProcess()->get().pid, kwin.windowPid(beta));
        // A test window starts with the title "<app id> window", here "org.example.Beta window".
        QTRY_COMPARE_WITH_TIMEOUT(workspace->frontmostProcess()->get().windowTitle,
                                  QStringLiteral("org.example.Beta window"), 20000);
        kwin.retitleWindow(beta, QStringLiteral("Beta, another page"));
        QTRY_COMPARE_WITH_TIMEOUT(workspace->frontmostProcess()->get().windowTitle,
                                  QStringLiteral("Beta, another page"), 20000);
        // The retitle added no activation: still only Alpha, then Beta.
        QCOMPARE(activations.applications, (QList{exampleAlpha, exampleBeta}));

        kwin.endWindowProcess(beta);
        // Killing the window's process is what leads the workspace to post Beta's termination.
        QTRY_COMPARE_WITH_TIMEOUT(terminations.applications, QList{exampleBeta}, 20000);
        // KWin gives the focus back to the window left.
        QTRY_COMPARE_WITH_TIMEOUT(activations.applications, (QList{exampleAlpha, exampleBeta, exampleAlpha}), 20000);

        // Destroying the workspace is what should unload the script from KWin.
        workspace.reset();
        // KWin drops an unloaded script on a later turn of its event loop.
        QTRY_VERIFY_WITH_TIMEOUT(!scriptIsLoaded(), 20000);
    }
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    return runDesktopTest<KWinWaylandTest>(missingDesktopProgram(QStringLiteral("kwin_wayland")), argc, argv);
}

#include "tst_kwinwayland.moc"
