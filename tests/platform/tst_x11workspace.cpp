/*
 * Checks X11Workspace against the test's X server and its window manager. It covers how the
 * application of the active window is named: from installed desktop entries by WM_CLASS or by the
 * executable behind _NET_WM_PID, or from the class alone. It also covers when a termination is
 * posted, and how a class set late or an entry installed late renames a window. HandledEvents lets
 * a test wait until the workspace has caught up, by ending marker processes and waiting for their
 * terminations. X11ContractDesktop plugs the same windows and markers into the shared workspace
 * contract tests. A message handler installed for the whole run aborts on any log line that
 * contains the windows' title.
 */
#include "platform/x11/X11Workspace.h"
#include "tests/platform/InstalledApplications.h"
#include "tests/platform/X11TestWindow.h"
#include "tests/platform/X11WindowProcess.h"
#include "tests/support/PostedApplications.h"
#include "tests/support/WorkspaceContract.h"

#include <QFileInfo>
#include <QTest>

// Lets the window properties serve as a QTest data column, which needs a registered meta type.
Q_DECLARE_METATYPE(tarnwell::testing::X11TestWindow::Properties)

using namespace tarnwell;
using tarnwell::testing::InstalledApplications;
using tarnwell::testing::PostedApplications;
using tarnwell::testing::X11TestWindow;
using tarnwell::testing::X11WindowProcess;

namespace {

// Every test window carries this title, so the handler installed in initTestCase can tell when a
// title reaches a log line.
const QByteArray secretTitle = "Payroll 2025 - confidential.xlsx";

// The installed applications are read again a second after they change, on a loaded machine later.
constexpr int entryPatience = 30000;

// Builds the properties of a plain test window: the given instance and class, an empty third
// field, the flag the _NET_WM_PID row alone sets left false, and the watched title.
X11TestWindow::Properties windowOf(const QByteArray& instance, const QByteArray& windowClass) {
    return {instance, windowClass, {}, false, secretTitle};
}

// The workspace reads _NET_ACTIVE_WINDOW when it handles the change, so changes it has not handled yet fold into the
// latest. To see each one, the test waits until the workspace has handled everything so far: it ends a process of an
// application of its own, whose window leaving the list is the last event, and waits for that termination. The
// processes are started before the others' windows, since the window manager focuses each new window.
class HandledEvents {
public:
    // Starts three marker processes, so at most three awaitAll calls can be made on one instance;
    // each test in this file makes no more than two.
    explicit HandledEvents(NotificationCenter& center)
        : terminations_(center, WorkspaceNotification::didTerminateApplication) {
        for (int marker = 0; marker < 3; ++marker)
            markers_.push_back(std::make_unique<X11WindowProcess>("marker", "Marker" + QByteArray::number(marker)));
    }

    bool awaitAll() {
        // Counts terminations first, so the wait below needs exactly one more: the marker's own.
        const qsizetype before = terminations_.applications.size();
        // Dropping the last marker ends its process, and its window leaving the list is the newest
        // event.
        markers_.pop_back();
        // Gives up after 2000 ms and returns false, which callers pass to QVERIFY.
        return QTest::qWaitFor([&] { return terminations_.applications.size() > before; }, 2000);
    }

    // The applications, without those of the markers.
    static QList<RunningApplication> unmarked(QList<RunningApplication> applications) {
        // value_or keeps applications without a bundle identifier, since an empty string never
        // starts with "Marker".
        applications.removeIf([](const RunningApplication& application) {
            return application.bundleIdentifier.value_or(QString()).startsWith(QStringLiteral("Marker"));
        });
        return applications;
    }

private:
    // Collects every termination the center posts, the markers' included; unmarked filters them
    // out again.
    PostedApplications terminations_;
    std::vector<std::unique_ptr<X11WindowProcess>> markers_;
};

} // namespace

class TestX11Workspace : public QObject {
    Q_OBJECT

    static inline QtMessageHandler previousHandler = nullptr;

private slots:
    // Every test relies on the window manager to focus windows, so the run waits up to five
    // seconds for it before starting.
    void initTestCase() {
        QTRY_VERIFY_WITH_TIMEOUT(X11TestWindow::windowManagerIsRunning(), 5000);
        // A window's title must not end up in a log line either.
        previousHandler =
            qInstallMessageHandler([](QtMsgType type, const QMessageLogContext& context, const QString& message) {
                // qFatal aborts the whole test process instead of failing one test, so no later
                // output can carry the title either.
                if (message.contains(QString::fromUtf8(secretTitle)))
                    qFatal("A window title reached the log");
                // Every other message goes on to the handler that was in place before.
                previousHandler(type, context, message);
            });
    }

    void identifiesTheApplicationOfTheActiveWindow_data() {
        QTest::addColumn<QString>("entryPath");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<X11TestWindow::Properties>("window");
        QTest::addColumn<RunningApplication>("expected");

        const QByteArray editor = "[Desktop Entry]\nType=Application\nName=Example Editor\nName[xx]=Xx Editor\n"
                                  "Exec=example-editor %F\nStartupWMClass=ExampleEditor\n"
                                  "[Desktop Action new]\nName=New Window\n";
        const RunningApplication exampleEditor{QStringLiteral("Example Editor"), QStringLiteral("org.example.Editor")};
        // The entry sits in a subfolder, and its desktop id joins folder and file with a dash,
        // "acme-viewer", which is the window's WM_CLASS instance.
        QTest::newRow("desktop id from WM_CLASS, in a vendor folder")
            << "acme/viewer.desktop" << QByteArray("[Desktop Entry]\nType=Application\nName=Acme Viewer\nExec=v\n")
            << windowOf("acme-viewer", "Acme-viewer")
            << RunningApplication{QStringLiteral("Acme Viewer"), QStringLiteral("acme-viewer")};
        // Exec names this test binary itself, resolved through /proc/self/exe and quoted, so the
        // only link to the entry is the executable of the process that owns the window.
        const QByteArray byExecutable = "[Desktop Entry]\nType=Application\nName=Test Runner\nExec=\"" +
                                        QFileInfo(QStringLiteral("/proc/self/exe")).symLinkTarget().toUtf8() +
                                        "\" --flag\n";
        // The true flag goes with the _NET_WM_PID lookup, and the class "Unlisted" matches no
        // entry, so the name can only come from the executable.
        QTest::newRow("executable of _NET_WM_PID")
            << "runner.desktop" << byExecutable
            << X11TestWindow::Properties{"unlisted", "Unlisted", {}, true, secretTitle}
            << RunningApplication{QStringLiteral("Test Runner"), QStringLiteral("runner")};
        // The entry matches by StartupWMClass but is hidden, so both name and identifier fall back
        // to the WM_CLASS class.
        QTest::newRow("hidden entry is not the application")
            << "org.example.Editor.desktop"
            << QByteArray("[Desktop Entry]\nType=Application\nName=Example Editor\nStartupWMClass=ExampleEditor\n"
                          "Hidden=true\n")
            << windowOf("example-editor", "ExampleEditor")
            << RunningApplication{QStringLiteral("ExampleEditor"), QStringLiteral("ExampleEditor")};
        // The entry supplies the name, yet the identifier is a fixed one, not the desktop id
        // "google-chrome".
        QTest::newRow("Chrome by its entry")
            << "google-chrome.desktop"
            << QByteArray("[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=/usr/bin/google-chrome\n")
            << windowOf("google-chrome", "Google-chrome")
            << RunningApplication{QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome")};
        // No entry matches, yet name and identifier are a fixed pair, not the raw class.
        QTest::newRow("Brave by WM_CLASS alone")
            << "other.desktop" << QByteArray("[Desktop Entry]\nType=Application\nName=Other\nExec=other\n")
            << windowOf("brave-browser", "Brave-browser")
            << RunningApplication{QStringLiteral("Brave Browser"), QStringLiteral("com.brave.Browser")};
        QTest::newRow("Spotify") << "spotify.desktop"
                                 << QByteArray("[Desktop Entry]\nType=Application\nName=Spotify\nExec=spotify %U\n")
                                 << windowOf("spotify", "Spotify")
                                 << RunningApplication{QStringLiteral("Spotify"), QStringLiteral("com.spotify.client")};
    }

    // Activates a different window before the workspace exists, so activating the test window is a
    // change the workspace sees, posted exactly once.
    void identifiesTheApplicationOfTheActiveWindow() {
        QFETCH(QString, entryPath);
        QFETCH(QByteArray, entry);
        QFETCH(X11TestWindow::Properties, window);
        QFETCH(RunningApplication, expected);
        InstalledApplications applications;
        applications.install(entryPath, entry);
        X11TestWindow previous(windowOf("previous", "Previous"));
        QVERIFY(previous.activate());
        NotificationCenter center;
        PostedApplications activations(center, WorkspaceNotification::didActivateApplication);
        X11Workspace workspace(center);

        X11TestWindow testWindow(window);
        QVERIFY(testWindow.activate());

        // Waits for the single activation. A second one, for instance for the previous window,
        // would fail the count.
        QTRY_COMPARE_WITH_TIMEOUT(activations.applications.size(), 1, 2000);
        QCOMPARE(activations.applications.first(), expected);
        QCOMPARE(workspace.frontmostApplication(), std::optional(expected));
    }

    // Each row lists the classes of processes with one window each, whether those windows close
    // before any process exits, and the terminations expected in the end.
    void postsATerminationWhenTheApplicationsLastProcessExits_data() {
        QTest::addColumn<QByteArrayList>("classes"); // one process each, ended in this order
        QTest::addColumn<bool>("closesWindowsFirst");
        QTest::addColumn<QList<RunningApplication>>("expected");
        // No entries are installed in this test, so name and identifier are both the class.
        const RunningApplication ghost{QStringLiteral("Ghost"), QStringLiteral("Ghost")};
        QTest::newRow("process exits with its window open") << QByteArrayList{"Ghost"} << false << QList{ghost};
        QTest::newRow("window closes, the process runs on until it exits")
            << QByteArrayList{"Ghost"} << true << QList{ghost};
        QTest::newRow("two processes of one application: the last one's exit")
            << QByteArrayList{"Ghost", "Ghost"} << false << QList{ghost};
        // Spotify's MPRIS name posts its quit.
        QTest::newRow("player's window closes while it plays on")
            << QByteArrayList{"Spotify"} << true << QList<RunningApplication>{};
        QTest::newRow("player exits") << QByteArrayList{"Spotify"} << false << QList<RunningApplication>{};
    }

    // An application counts as terminated only when its last process exits. A closed window, or an
    // earlier process of the same class exiting, must post nothing.
    void postsATerminationWhenTheApplicationsLastProcessExits() {
        QFETCH(QByteArrayList, classes);
        QFETCH(bool, closesWindowsFirst);
        QFETCH(QList<RunningApplication>, expected);
        // Leaves no installed entries, so the applications are named by their WM_CLASS.
        InstalledApplications noApplications;
        NotificationCenter center;
        PostedApplications terminations(center, WorkspaceNotification::didTerminateApplication);
        // Created before the ghost processes so that the markers' windows come first, as the
        // HandledEvents comment requires.
        HandledEvents handled(center);
        std::vector<std::unique_ptr<X11WindowProcess>> processes;
        for (const QByteArray& windowClass : classes) {
            processes.push_back(std::make_unique<X11WindowProcess>(windowClass.toLower(), windowClass));
            QVERIFY(processes.back()->id() != XCB_WINDOW_NONE);
        }
        // Built after all windows exist, so the workspace finds them already present when it
        // starts.
        X11Workspace workspace(center);

        if (closesWindowsFirst) {
            for (const auto& process : processes)
                QVERIFY(process->closeWindow());
            QVERIFY(handled.awaitAll());
            QCOMPARE(HandledEvents::unmarked(terminations.applications), QList<RunningApplication>{});
        }
        // Ends every process but the last. After each exit it waits for everything to be handled
        // and checks that nothing has been posted yet.
        for (std::size_t ended = 0; ended + 1 < processes.size(); ++ended) {
            QVERIFY(processes[ended]->quit());
            QVERIFY(handled.awaitAll());
            QCOMPARE(HandledEvents::unmarked(terminations.applications), QList<RunningApplication>{});
        }
        QVERIFY(processes.back()->quit());

        // When the expected list is empty this passes at once, so the wait and the second compare
        // below check that no termination turns up late.
        QTRY_COMPARE_WITH_TIMEOUT(HandledEvents::unmarked(terminations.applications), expected, 2000);
        QVERIFY(handled.awaitAll());
        QCOMPARE(HandledEvents::unmarked(terminations.applications), expected);
    }

    // Spotify's client maps its window before it sets the window's class.
    void followsAClassSetAfterTheWindowAppeared_data() {
        QTest::addColumn<bool>("activeWhenSet");
        QTest::addColumn<QList<RunningApplication>>("expected");
        const RunningApplication spotify{QStringLiteral("Spotify"), QStringLiteral("com.spotify.client")};
        // The window first activates without any class and is posted as an empty
        // RunningApplication, then posted again once its class is set.
        QTest::newRow("set on the active window") << true << QList{RunningApplication{}, spotify};
        QTest::newRow("set on a background window, activated afterwards") << false << QList{spotify};
    }

    void followsAClassSetAfterTheWindowAppeared() {
        QFETCH(bool, activeWhenSet);
        QFETCH(QList<RunningApplication>, expected);
        InstalledApplications noApplications;
        // Created with empty instance and class; xdotool sets them later.
        X11TestWindow late(windowOf({}, {}));
        X11TestWindow other(windowOf("other", "Other"));
        // Activated before the workspace exists, so the workspace starts with "Other" in front.
        QVERIFY(other.activate());
        NotificationCenter center;
        PostedApplications activations(center, WorkspaceNotification::didActivateApplication);
        X11Workspace workspace(center);
        if (activeWhenSet) {
            QVERIFY(late.activate());
            // Waits for the activation of the classless window, so the later class change cannot
            // fold into it.
            QTRY_COMPARE_WITH_TIMEOUT(activations.applications, QList{RunningApplication{}}, 2000);
        }

        // Sets WM_CLASS on the existing window by its id, as a client does after mapping the
        // window.
        QVERIFY(tarnwell::testing::runXdotool({QStringLiteral("set_window"), QStringLiteral("--classname"),
                                               QStringLiteral("spotify"), QStringLiteral("--class"),
                                               QStringLiteral("Spotify"), QString::number(late.id())}));
        if (!activeWhenSet)
            QVERIFY(late.activate());

        QTRY_COMPARE_WITH_TIMEOUT(activations.applications, expected, 2000);
        // The frontmost application must agree with the last activation posted.
        QCOMPARE(workspace.frontmostApplication(), std::optional(expected.last()));
    }

    // A window that showed before its application's entry was read (a program started right after its package was
    // installed, or one open all along) takes the entry's name once the entry is read.
    void namesAWindowByAnEntryInstalledAfterItShowed_data() {
        QTest::addColumn<bool>("activeWhenInstalled");
        QTest::newRow("active window") << true;
        QTest::newRow("window in the background, activated afterwards") << false;
    }

    // Until the entry is installed, the viewer window is known only by its class, and it must be
    // renamed once the entry is read.
    void namesAWindowByAnEntryInstalledAfterItShowed() {
        QFETCH(bool, activeWhenInstalled);
        InstalledApplications applications;
        X11TestWindow other(windowOf("other", "Other"));
        QVERIFY(other.activate());
        NotificationCenter center;
        PostedApplications activations(center, WorkspaceNotification::didActivateApplication);
        X11Workspace workspace(center);
        // Held as an optional, so it compares directly with frontmostApplication().
        const std::optional<RunningApplication> otherApplication =
            RunningApplication{QStringLiteral("Other"), QStringLiteral("Other")};
        const RunningApplication byClass{QStringLiteral("Acme-viewer"), QStringLiteral("Acme-viewer")};
        X11TestWindow viewerWindow(windowOf("acme-viewer", "Acme-viewer"));
        QVERIFY(viewerWindow.activate());
        // Before the entry exists, the activation carries the class as both name and identifier.
        QTRY_COMPARE_WITH_TIMEOUT(activations.applications, QList{byClass}, 2000);
        // In the background case, focus goes back to "Other" and the test waits until the
        // workspace agrees.
        if (!activeWhenInstalled) {
            QVERIFY(other.activate());
            QTRY_COMPARE_WITH_TIMEOUT(workspace.frontmostApplication(), otherApplication, 2000);
        }

        applications.install(QStringLiteral("acme-viewer.desktop"),
                             "[Desktop Entry]\nType=Application\nName=Acme Viewer\nExec=viewer\n");

        // A window in the background is named by what the workspace knows of it when the user switches to it.
        const auto frontmostAfterSwitching = [&] {
            const bool switched =
                activeWhenInstalled ||
                (other.activate() &&
                 QTest::qWaitFor([&] { return workspace.frontmostApplication() == otherApplication; }, 2000) &&
                 viewerWindow.activate() &&
                 QTest::qWaitFor([&] { return workspace.frontmostApplication() != otherApplication; }, 2000));
            return switched ? workspace.frontmostApplication() : std::nullopt;
        };
        const RunningApplication viewer{QStringLiteral("Acme Viewer"), QStringLiteral("acme-viewer")};
        // Entries are read again only some time after they change, hence the 30 s patience instead
        // of 2 s.
        QTRY_COMPARE_WITH_TIMEOUT(frontmostAfterSwitching(), std::optional(viewer), entryPatience);
        // The rename must also reach listeners, as a newly posted activation and not only in
        // frontmostApplication().
        QCOMPARE(activations.applications.last(), viewer);
    }

    // DISPLAY is unset only while the workspace is built, then restored for the tests that follow;
    // the info message must appear, or QTest fails the test.
    void hasNoFrontmostApplicationWithoutDisplay() {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^No X11 display")));
        NotificationCenter center;
        X11Workspace workspace(center);
        qputenv("DISPLAY", display);

        QCOMPARE(workspace.frontmostApplication(), std::nullopt);
    }
};

namespace {

// The test's X server with openbox, with windows of the test's own clients.
class X11ContractDesktop final : public tarnwell::testing::ContractDesktop {
public:
    // Starts the markers before the workspace exists, so their windows predate those of the
    // contract's tests.
    std::unique_ptr<WorkspaceProtocol> workspace(NotificationCenter& center) override {
        handled_ = std::make_unique<HandledEvents>(center);
        return std::make_unique<X11Workspace>(center);
    }
    // Keeps every window alive in windows_ until the desktop goes. Its instance is the class in
    // lower case, and the contract's appId fills the third field.
    bool activate(const Window& window) override {
        const QByteArray windowClass = window.windowClass.toUtf8();
        windows_.push_back(std::make_unique<X11TestWindow>(
            X11TestWindow::Properties{windowClass.toLower(), windowClass, window.appId.toUtf8(), false, secretTitle}));
        return windows_.back()->activate();
    }
    // Reports that no window is active and returns true without waiting; awaitHandled is what
    // waits.
    bool activateNoWindow() override {
        X11TestWindow::announceActiveWindow(XCB_WINDOW_NONE);
        return true;
    }
    // Only valid after workspace() has been called, since that call creates handled_.
    bool awaitHandled() override { return handled_->awaitAll(); }

private:
    std::unique_ptr<HandledEvents> handled_;
    std::vector<std::unique_ptr<X11TestWindow>> windows_;
};

} // namespace

TARNWELL_WORKSPACE_CONTRACT_MAIN(TestX11Workspace, X11ContractDesktop)
#include "tst_x11workspace.moc"
