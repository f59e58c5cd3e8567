/*
 * Runs ForeignToplevelWorkspace against a headless sway with foot windows opened under chosen app
 * ids, and checks which application it reports as frontmost and which activation and termination
 * notifications it posts through a NotificationCenter. Each test opens its windows first and only
 * then opens a WaylandConnection and the workspace, so the workspace starts on a desktop that
 * already has a focused window. A message handler installed once for the whole run aborts if any
 * log line carries secretTitle, so every test that shows that title also proves it never reaches
 * the log. SwayContractDesktop is handed to TARNWELL_WORKSPACE_CONTRACT_MAIN together with the
 * test class, and supplies workspaces and activations by opening foot windows.
 */
#include "platform/wayland/ForeignToplevelWorkspace.h"
#include "tests/platform/InstalledApplications.h"
#include "tests/wayland/FootWindow.h"
#include "tests/support/PostedApplications.h"
#include "tests/support/WorkspaceContract.h"

#include <QRegularExpression>
#include <QTest>

using namespace tarnwell;
using tarnwell::testing::FootWindow;
using tarnwell::testing::InstalledApplications;
using tarnwell::testing::PostedApplications;

namespace {

// Title given to the windows under test; the handler from initTestCase aborts the run if this text
// appears in any message, and namesEachWindowForTheBrowserQueries expects it back as the window
// title.
const QString secretTitle = QStringLiteral("Payroll 2025 - confidential.xlsx");

// An application without a desktop entry is named by its app id.
RunningApplication unlisted(const QString& appId) {
    // Both fields are the app id, so unlisted("alpha") is {"alpha", "alpha"}, the value the tests
    // expect for a window that no desktop entry names.
    return {appId, appId};
}

} // namespace

// The workspace against a private headless sway, with foot windows of chosen app ids.
class TestForeignToplevelWorkspace : public QObject {
    Q_OBJECT

    static inline QtMessageHandler previousHandler = nullptr;

private slots:
    // Installed once for all tests; previousHandler is a static because the lambda captures
    // nothing, and it receives every message after the check.
    void initTestCase() {
        // A window's title must not end up in a log line either.
        previousHandler =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                // Checked before forwarding, so a leaking message stops the run instead of being
                // written out.
                if (message.contains(secretTitle))
                    qFatal("A window title reached the log");
                previousHandler(type, context, message);
            });
    }

    // The private compositor must advertise what isOfferedBy looks for, or every other test here
    // has nothing to run against.
    void offeredBySway() {
        const auto connection = WaylandConnection::open();
        QVERIFY(connection);
        QVERIFY(ForeignToplevelWorkspace::isOfferedBy(*connection));
    }

    // The app id goes through the desktop entries as a window's identity does on X11.
    void identifiesTheApplicationOfTheActivatedWindow_data() {
        // Each row installs one desktop entry at entryPath, opens a window with appId, and names
        // the RunningApplication the workspace must report for it.
        QTest::addColumn<QString>("entryPath");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<QString>("appId");
        QTest::addColumn<RunningApplication>("expected");

        // The app id differs in case from the entry's id and the entry sits in a folder: the
        // expected id "acme-viewer" is the folder and file name joined by a hyphen, which
        // "Acme-Viewer" matches only when case is ignored.
        QTest::newRow("id in a vendor folder, in another case")
            << "acme/viewer.desktop" << QByteArray("[Desktop Entry]\nType=Application\nName=Acme Viewer\nExec=v\n")
            << "Acme-Viewer" << RunningApplication{QStringLiteral("Acme Viewer"), QStringLiteral("acme-viewer")};
        // The app id equals the entry's file name without ".desktop", so the name comes from the
        // entry's Name= and the id is kept as it is.
        QTest::newRow("web app with an entry of its own")
            << "chrome-fmgjjmmmlfnkbppncabfkddbjimcfncm-Default.desktop"
            << QByteArray("[Desktop Entry]\nType=Application\nName=Gmail\nExec=/opt/google/chrome/google-chrome "
                          "--app-id=fmgjjmmmlfnkbppncabfkddbjimcfncm\n")
            << "chrome-fmgjjmmmlfnkbppncabfkddbjimcfncm-Default"
            << RunningApplication{QStringLiteral("Gmail"),
                                  QStringLiteral("chrome-fmgjjmmmlfnkbppncabfkddbjimcfncm-Default")};
        // No installed entry matches this app id, yet a name and a different id are expected, so
        // the workspace must know this id by itself; the unrelated entry only makes sure the entry
        // lookup has something to search.
        QTest::newRow("known browser without an entry")
            << "other.desktop" << QByteArray("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n")
            << "brave-browser"
            << RunningApplication{QStringLiteral("Brave Browser"), QStringLiteral("com.brave.Browser")};
        // The window is still shown with secretTitle, so this row proves an unknown app id falls
        // back to unlisted rather than to the title.
        QTest::newRow("unknown app id: named by itself, never by the title")
            << "other.desktop" << QByteArray("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n")
            << "org.example.Ghost" << unlisted(QStringLiteral("org.example.Ghost"));
        // An entry whose id matches but which has Hidden=true is passed over, leaving the app id
        // unlisted.
        QTest::newRow("hidden entry is not the application")
            << "org.example.Editor.desktop"
            << QByteArray("[Desktop Entry]\nType=Application\nName=Example Editor\nHidden=true\n")
            << "org.example.Editor" << unlisted(QStringLiteral("org.example.Editor"));
    }

    void identifiesTheApplicationOfTheActivatedWindow() {
        QFETCH(QString, entryPath);
        QFETCH(QByteArray, entry);
        QFETCH(QString, appId);
        QFETCH(RunningApplication, expected);
        InstalledApplications applications;
        applications.install(entryPath, entry);
        // Shown before the workspace exists, so the workspace starts with "previous" in front and
        // the new window's focus is a change it has to notice.
        FootWindow previous(QStringLiteral("previous"));
        QVERIFY(previous.waitUntilShown());
        NotificationCenter center;
        PostedApplications activations(center, WorkspaceNotification::didActivateApplication);
        const auto connection = WaylandConnection::open();
        ForeignToplevelWorkspace workspace(connection.get(), center);
        // "previous" has no entry, so it is reported as unlisted.
        QCOMPARE(workspace.frontmostApplication(), std::optional(unlisted(QStringLiteral("previous"))));

        // Sway focuses each new window, so showing it is what makes it active.
        FootWindow window(appId, secretTitle);
        QVERIFY(window.waitUntilShown());

        // The list must be exactly the new application, so the workspace posts no activation for
        // "previous", which was already in front when it started.
        QTRY_COMPARE_WITH_TIMEOUT(activations.applications, QList{expected}, 5000);
        QCOMPARE(workspace.frontmostApplication(), std::optional(expected));
    }

    // A closing window is no termination; focus moving to another window is an activation, and an application
    // with no window left is no longer frontmost.
    void closingWindowsPostsNoTermination() {
        // Nothing is installed, so alpha and beta are each expected as unlisted.
        InstalledApplications noApplications;
        const RunningApplication alpha = unlisted(QStringLiteral("alpha"));
        const RunningApplication beta = unlisted(QStringLiteral("beta"));
        // Two alpha windows let one of them close while alpha keeps a window in front.
        FootWindow alpha1(QStringLiteral("alpha")), alpha2(QStringLiteral("alpha")), beta1(QStringLiteral("beta"));
        QVERIFY(alpha1.waitUntilShown() && alpha2.waitUntilShown() && beta1.waitUntilShown());
        // Focused before the workspace starts, so alpha is already in front and the first
        // activation seen is beta's.
        QVERIFY(alpha1.focus());
        NotificationCenter center;
        PostedApplications activations(center, WorkspaceNotification::didActivateApplication);
        PostedApplications terminations(center, WorkspaceNotification::didTerminateApplication);
        const auto connection = WaylandConnection::open();
        ForeignToplevelWorkspace workspace(connection.get(), center);

        // One of alpha's windows closes while alpha stays in front.
        QVERIFY(alpha2.close());
        // Closing alpha2 while alpha1 keeps focus posts nothing, as the first activation expected
        // below is beta's.
        QVERIFY(beta1.focus());
        QTRY_COMPARE_WITH_TIMEOUT(activations.applications, QList{beta}, 5000);
        QVERIFY(alpha1.focus());
        // The list is in parentheses because its comma would otherwise split the macro's
        // arguments.
        QTRY_COMPARE_WITH_TIMEOUT(activations.applications, (QList{beta, alpha}), 5000);
        // The active window closes: sway focuses the other one.
        QVERIFY(alpha1.close());
        // Closing the focused alpha1 leaves beta1 as sway's next focus, posting a third
        // activation.
        QTRY_COMPARE_WITH_TIMEOUT(activations.applications, (QList{beta, alpha, beta}), 5000);
        // The last window closes with focus on it: nothing is in front.
        QVERIFY(beta1.close());
        // Polled because the compositor reports the closing asynchronously; nullopt means no
        // application is in front.
        QTRY_COMPARE_WITH_TIMEOUT(workspace.frontmostApplication(), std::nullopt, 5000);

        // No further activation came when the last window closed.
        QCOMPARE(activations.applications, (QList{beta, alpha, beta}));
        // Empty although every alpha window and the beta window closed: a window closing never
        // counts as the application terminating.
        QCOMPARE(terminations.applications, QList<RunningApplication>{});
    }

    // The browser queries learn the active window's title and a name that stays that window's, which tells apart
    // windows of one title.
    void namesEachWindowForTheBrowserQueries() {
        // Nothing is installed, so each window's application name is its app id.
        InstalledApplications noApplications;
        FootWindow alpha(QStringLiteral("alpha"), secretTitle), beta(QStringLiteral("beta"), secretTitle);
        QVERIFY(alpha.waitUntilShown() && beta.waitUntilShown());
        NotificationCenter center;
        const auto connection = WaylandConnection::open();
        ForeignToplevelWorkspace workspace(connection.get(), center);
        // Asks the workspace afresh on each call, so the waits below see the focus as it changes.
        const auto front = [&] { return workspace.frontmostProcess()->get(); };
        // Focuses the window, then waits up to 5 s until the workspace names the expected
        // application, because the workspace learns of focus changes asynchronously.
        const auto focus = [&](const FootWindow& window, const QString& application) {
            return window.focus() && QTest::qWaitFor([&] { return front().applicationName == application; }, 5000);
        };

        QVERIFY(focus(alpha, QStringLiteral("alpha")));
        // Both windows carry the same title, so only the window id can tell them apart.
        const QString alphaId = front().windowId;
        QCOMPARE(front().windowTitle, secretTitle);
        QVERIFY(focus(beta, QStringLiteral("beta")));
        const QString betaId = front().windowId;
        QCOMPARE(front().windowTitle, secretTitle);
        // Ids must exist and differ between two windows with one title.
        QVERIFY(!alphaId.isEmpty() && !betaId.isEmpty() && alphaId != betaId);
        QVERIFY(focus(alpha, QStringLiteral("alpha")));
        // Focusing alpha again gives the same id, so a window keeps its id across focus changes.
        QCOMPARE(front().windowId, alphaId);
    }

    // A compositor with a shown window exists; only the environment variable that points at it is
    // taken away.
    void hasNoFrontmostApplicationWithoutWayland() {
        FootWindow window(QStringLiteral("alpha"));
        QVERIFY(window.waitUntilShown());
        const QByteArray display = qgetenv("WAYLAND_DISPLAY");
        // Without WAYLAND_DISPLAY, WaylandConnection::open finds no display to connect to.
        qunsetenv("WAYLAND_DISPLAY");
        // QTest fails the test if this info message is never emitted, so this also checks that the
        // missing display is reported.
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^No Wayland display")));
        NotificationCenter center;
        const auto connection = WaylandConnection::open();
        ForeignToplevelWorkspace workspace(connection.get(), center);
        // Restored right after construction, before any comparison can fail, so later tests and
        // the contract run reach the compositor again.
        qputenv("WAYLAND_DISPLAY", display);

        // With no connection the workspace reports nothing in front, even though a window is
        // shown.
        QCOMPARE(workspace.frontmostApplication(), std::nullopt);
    }
};

namespace {

// The test's headless sway with foot windows; sway focuses each new window.
class SwayContractDesktop final : public tarnwell::testing::ContractDesktop {
public:
    // Each workspace shares the connection this desktop opened when it was constructed.
    std::unique_ptr<WorkspaceProtocol> workspace(NotificationCenter& center) override {
        return std::make_unique<ForeignToplevelWorkspace>(connection_.get(), center);
    }
    // A toplevel has one app id, standing for both the desktop-file id and the class.
    bool canShow(const Window& window) const override { return !appIdOf(window).isEmpty(); }
    // The window is kept in windows_ so it stays open for the desktop's lifetime; because sway
    // focuses each new window, a window that gets shown counts as activated.
    bool activate(const Window& window) override {
        return windows_.emplace_back(std::make_unique<FootWindow>(appIdOf(window), secretTitle))->waitUntilShown();
    }
    // Delegates to focusNoWindow and reports its result.
    bool activateNoWindow() override { return tarnwell::testing::focusNoWindow(); }

private:
    // Falls back to the window class when there is no app id, e.g. appId "" with windowClass "x"
    // gives "x"; canShow refuses windows where both are empty.
    static QString appIdOf(const Window& window) { return window.appId.isEmpty() ? window.windowClass : window.appId; }

    // Opened when the desktop is constructed, before any workspace is asked for.
    std::unique_ptr<WaylandConnection> connection_ = WaylandConnection::open();
    // Owns every window that activate opened; they close when the desktop is destroyed.
    std::vector<std::unique_ptr<FootWindow>> windows_;
};

} // namespace

// Pairs the test class with SwayContractDesktop, which is handed to the shared workspace contract.
TARNWELL_WORKSPACE_CONTRACT_MAIN(TestForeignToplevelWorkspace, SwayContractDesktop)
#include "tst_foreigntoplevelworkspace.moc"
