#include "platform/gnome/GnomeShellWorkspace.h"
#include "tests/desktops/FakeGnomeShell.h"
#include "tests/desktops/RecordedWarnings.h"
#include "tests/desktops/WindowProcess.h"
#include "tests/platform/InstalledApplications.h"
#include "tests/support/PostedApplications.h"
#include "tests/support/WorkspaceContract.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

// Registers ShellWindow with Qt's meta-type system so it can be a QTest data column and be fetched
// with QFETCH.
Q_DECLARE_METATYPE(tarnwell::testing::ShellWindow)

namespace {

// The first two fields stay empty and false, the class is repeated lower-cased in the next field,
// so windowOf("Alpha", 42) gives "Alpha", "alpha" and process 42, and the flag after the process
// id stays false.
ShellWindow windowOf(const QString& wmClass, int pid = 0, const QString& title = {}) {
    return {{}, false, wmClass, wmClass.toLower(), pid, false, title};
}

// What the tests below expect the workspace to report for a windowOf("Alpha") window: both name
// and id are "Alpha".
const RunningApplication alpha{QStringLiteral("Alpha"), QStringLiteral("Alpha")};
const QString reporterPath = QStringLiteral("/com/tarnwell/Tarnwell/FocusReporter");
const QString reporterInterface = QStringLiteral("com.tarnwell.Tarnwell.FocusReporter");

// The shell's answer to a question about the focus asked on `bus`; an invalid message when none came.
QDBusMessage focusAsked(const QDBusConnection& bus) {
    // qWaitFor spins the event loop while it waits, so objects in this process keep handling their
    // messages; after 5000 ms without an answer the function returns a default, invalid message.
    QDBusPendingCall answer = bus.asyncCall(QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.Shell"), reporterPath, reporterInterface, QStringLiteral("GetFocus")));
    if (!QTest::qWaitFor([&] { return answer.isFinished(); }, 5000))
        return {};
    return answer.reply();
}

// Counts the focus reports a client hears.
class ReportCounter : public QObject {
    Q_OBJECT

public:
    int reports = 0;

public slots:
    void focusChanged() { ++reports; }
};

// Returns once the workspace has had what the shell sent before this call (its answer to the workspace's first
// question, the focus changes): ours, asked after it on the same connection, is answered after it, and what the
// workspace has is then waiting as an event, which processEvents() hands over.
bool shellAnsweredTheWorkspace() {
    // An error reply counts as answered too: only a timeout gives InvalidMessage, since ordering,
    // not success, is what this waits for.
    const bool answered = focusAsked(QDBusConnection::sessionBus()).type() != QDBusMessage::InvalidMessage;
    QCoreApplication::processEvents();
    return answered;
}

} // namespace

class GnomeShellWorkspaceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<InstalledApplications> installed;
    std::unique_ptr<FakeGnomeShell> shell;
    std::unique_ptr<WorkspacePosts> posts;
    // Declared last so that, members being destroyed in reverse order, it goes before posts and
    // the shell even when cleanup does not run.
    std::unique_ptr<GnomeShellWorkspace> workspace;

    void startWorkspace() {
        // posts->center is the notification centre whose activations and terminations the posts
        // object records.
        workspace = std::make_unique<GnomeShellWorkspace>(QDBusConnection::sessionBus(), posts->center);
    }

private slots:
    // init runs before each test function and before each data row, so every row gets a fresh
    // shell and a private applications directory.
    void init() {
        installed = std::make_unique<InstalledApplications>();
        shell = std::make_unique<FakeGnomeShell>();
        posts = std::make_unique<WorkspacePosts>();
    }

    void cleanup() {
        // The workspace goes first, while the shell it talks to still exists; shell is null after
        // saysOnceThatGnomeShellIsMissing, so its checks are skipped then.
        workspace.reset();
        if (shell)
            QVERIFY2(shell->scriptErrors.isEmpty(), qPrintable(shell->scriptErrors.join(QLatin1Char('\n'))));
        shell.reset();
    }

    // The shipped extension's metadata must carry the workspace's UUID, sit in a directory of that
    // name, and list exactly one shell version, "43".
    void theExtensionIsTheOneTheWorkspaceNamesForGnome43() {
        const QDir extension(QStringLiteral(TARNWELL_GNOME_EXTENSION_DIR));
        QFile file(extension.filePath(QStringLiteral("metadata.json")));
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QJsonObject metadata = QJsonDocument::fromJson(file.readAll()).object();
        QCOMPARE(metadata.value(QStringLiteral("uuid")).toString(), GnomeShellWorkspace::extensionUuid);
        QCOMPARE(extension.dirName(), GnomeShellWorkspace::extensionUuid);
        QCOMPARE(metadata.value(QStringLiteral("shell-version")).toArray(), QJsonArray{QStringLiteral("43")});
    }

    void identifiesTheApplicationOfTheFocusedWindow_data() {
        QTest::addColumn<QString>("entryPath");
        QTest::addColumn<QByteArray>("entry");
        QTest::addColumn<ShellWindow>("window");
        QTest::addColumn<RunningApplication>("expected");
        // StartupWMClass matches the class of the window in the first row, which is the only link
        // between that window and this entry.
        const QByteArray editor = "[Desktop Entry]\nType=Application\nName=Example Editor\nExec=example-editor %F\n"
                                  "StartupWMClass=ExampleEditor\n";
        const RunningApplication exampleEditor{QStringLiteral("Example Editor"), QStringLiteral("org.example.Editor")};
        // "window:7" names no desktop file, so the workspace has to find the app by the window's
        // class through StartupWMClass; the expected id is the file name without ".desktop".
        QTest::newRow("an app the shell made up: by the window's class")
            << "org.example.Editor.desktop" << editor
            << ShellWindow{"window:7", true, "ExampleEditor", "example-editor", 0, false, {}} << exampleEditor;
        // Here the class "Google-chrome" appears nowhere in the entry, so only the app id
        // "com.google.Chrome.desktop" can lead to the file.
        QTest::newRow("Chrome from Flatpak")
            << "com.google.Chrome.desktop"
            << QByteArray("[Desktop Entry]\nType=Application\nName=Google Chrome\nExec=flatpak run com.google.Chrome\n")
            << ShellWindow{"com.google.Chrome.desktop", false, "Google-chrome", "google-chrome", 0, false, {}}
            << RunningApplication{QStringLiteral("Google Chrome"), QStringLiteral("com.google.Chrome")};
    }

    void identifiesTheApplicationOfTheFocusedWindow() {
        QFETCH(QString, entryPath);
        QFETCH(QByteArray, entry);
        QFETCH(ShellWindow, window);
        QFETCH(RunningApplication, expected);
        installed->install(entryPath, entry);
        shell->enableExtension();
        startWorkspace();
        QVERIFY(shellAnsweredTheWorkspace());
        QVERIFY(!workspace->frontmostApplication());

        shell->focus(window);

        // The list comparison also proves there was exactly one activation, not repeats.
        QTRY_COMPARE_WITH_TIMEOUT(posts->activations.applications, QList{expected}, 5000);
        QCOMPARE(workspace->frontmostApplication(), std::optional(expected));
    }

    void takesTheFocusTheShellHasAtStart_data() {
        QTest::addColumn<std::optional<ShellWindow>>("focused");
        QTest::addColumn<std::optional<RunningApplication>>("expected");
        QTest::newRow("a window") << std::optional(windowOf("Alpha")) << std::optional(alpha);
        QTest::newRow("no window") << std::optional<ShellWindow>() << std::optional<RunningApplication>();
    }

    // The focus is set before the workspace exists, so the answer to its first question is the
    // only way it can learn it.
    void takesTheFocusTheShellHasAtStart() {
        QFETCH(std::optional<ShellWindow>, focused);
        QFETCH(std::optional<RunningApplication>, expected);
        shell->enableExtension();
        shell->focus(focused);
        startWorkspace();
        QVERIFY(shellAnsweredTheWorkspace());
        QCOMPARE(workspace->frontmostApplication(), expected);
    }

    void listensToTheShellAlone() {
        shell->enableExtension();
        startWorkspace();
        QVERIFY(shellAnsweredTheWorkspace());
        BusPeer impostor(QStringLiteral("impostor"));
        // The impostor's connection owns a different name, so this signal has the shell's path and
        // interface but not its sender; the workspace must post nothing for it.
        impostor.emitSignal(reporterPath, reporterInterface, QStringLiteral("FocusChanged"),
                            {QString(), QStringLiteral("Evil"), QStringLiteral("evil"), 0});
        // The workspace's connection reads the bus in order: once the bus has answered this call, the impostor's
        // signal is waiting as an event, which processEvents() hands over.
        roundTrip(QDBusConnection::sessionBus());
        QCoreApplication::processEvents();
        QVERIFY(posts->activations.applications.isEmpty());
        // A real focus change afterwards shows the workspace is still listening to the shell.
        shell->focus(windowOf("Alpha"));
        QTRY_COMPARE_WITH_TIMEOUT(posts->activations.applications, QList{alpha}, 5000);
    }

    // A window's title names a page or a document: no program but Tarnwell learns it, or even where the focus is.
    void tellsNoOtherProgramWhereTheFocusIs() {
        shell->enableExtension();
        startWorkspace();
        QVERIFY(shellAnsweredTheWorkspace());
        BusPeer other(QStringLiteral("other-program"));
        ReportCounter heard;
        // An empty service name matches a sender of any name, so this connection would hear
        // FocusChanged from the shell if the shell sent it there.
        QVERIFY(other.bus().connect(QString(), reporterPath, reporterInterface, QStringLiteral("FocusChanged"), &heard,
                                    SLOT(focusChanged())));

        const QDBusMessage answer = focusAsked(other.bus());
        QCOMPARE(answer.type(), QDBusMessage::ErrorMessage);
        QCOMPARE(answer.errorName(), QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"));

        shell->focus(windowOf("Alpha", 0, QStringLiteral("Payroll 2025 - confidential.xlsx")));
        // A title change of the focused window gives the workspace a new title without a new
        // activation, as the next lines check.
        shell->retitleFocusWindow(QStringLiteral("Offer letter.odt - Alpha"));
        QVERIFY(shellAnsweredTheWorkspace());
        QCOMPARE(posts->activations.applications, QList{alpha});
        QCOMPARE(workspace->frontmostProcess()->get().windowTitle, QStringLiteral("Offer letter.odt - Alpha"));
        // The other connection reads the bus in order: what was sent to it before this answer is waiting by now.
        roundTrip(other.bus());
        QCoreApplication::processEvents();
        // Zero reports on the other connection, after both a focus change and a retitle, means the
        // shell sent its focus reports to no connection but the workspace's.
        QCOMPARE(heard.reports, 0);
    }

    // The browser queries learn the focused window's process and title, and each later title of that window (a tab
    // switch), which is no new activation.
    void tellsTheBrowserQueriesTheFocusedWindowAndItsTitle() {
        shell->enableExtension();
        startWorkspace();
        // The test's own process id, so the reported window belongs to a process that is running.
        const int pid = int(QCoreApplication::applicationPid());
        shell->focus(windowOf("Alpha", pid, QStringLiteral("First page - Alpha")));
        const auto frontmost = [&] { return workspace->frontmostProcess()->get(); };
        // The title arrives through the bus after focus() returns, hence polling rather than one
        // comparison.
        QTRY_COMPARE_WITH_TIMEOUT(frontmost().windowTitle, QStringLiteral("First page - Alpha"), 5000);
        QCOMPARE(frontmost().pid, pid);

        shell->retitleFocusWindow(QStringLiteral("Second page - Alpha"));
        QTRY_COMPARE_WITH_TIMEOUT(frontmost().windowTitle, QStringLiteral("Second page - Alpha"), 5000);
        QCOMPARE(posts->activations.applications, QList{alpha});
        QVERIFY(shell->scriptErrors.isEmpty());
    }

    void saysOnceHowToEnableTheExtensionAndTracksNothingUntilItIs() {
        // Installed before the workspace starts so the workspace's first warning is caught.
        RecordedWarnings log;
        shell->focus(windowOf("Alpha"));
        startWorkspace();
        // The count of one here and again after the extension is enabled shows the warning is
        // given only once.
        QTRY_COMPARE_WITH_TIMEOUT(log.warnings.size(), 1, 5000);
        QVERIFY2(log.warnings.first().contains(QStringLiteral("gnome-extensions enable tarnwell-focus@tarnwell.com")),
                 qPrintable(log.warnings.first()));
        QVERIFY(!workspace->frontmostApplication());

        // The workspace learns the focus set before the extension came up without being restarted.
        shell->enableExtension();

        QTRY_COMPARE_WITH_TIMEOUT(posts->activations.applications, QList{alpha}, 5000);
        QCOMPARE(log.warnings.size(), 1);
    }

    void saysOnceThatGnomeShellIsMissing() {
        RecordedWarnings log;
        // With the shell destroyed, nothing owns the shell's name on the session bus when the
        // workspace starts.
        shell.reset();
        startWorkspace();
        QTRY_COMPARE_WITH_TIMEOUT(log.warnings.size(), 1, 5000);
        QVERIFY2(log.warnings.first().contains(QStringLiteral("GNOME Shell is not on the session bus")),
                 qPrintable(log.warnings.first()));
        QVERIFY(!workspace->frontmostApplication());
    }

    void postsATerminationWhenTheFocusedWindowsProcessExits_data() {
        QTest::addColumn<bool>("isRemote");
        QTest::addColumn<QList<RunningApplication>>("expected");
        QTest::newRow("local window") << false << QList{alpha};
        // The process id is this machine's, but a remote window's id refers to another host, so
        // the workspace must not take its exit as the window's application ending.
        QTest::newRow("window of another host: its process id is not ours") << true << QList<RunningApplication>{};
    }

    void postsATerminationWhenTheFocusedWindowsProcessExits() {
        QFETCH(bool, isRemote);
        QFETCH(QList<RunningApplication>, expected);
        shell->enableExtension();
        startWorkspace();
        WindowProcess process;
        ShellWindow window = windowOf("Alpha", int(process.pid()));
        window.isRemote = isRemote;
        shell->focus(window);
        // Waits until the workspace holds the window as frontmost, so the exit below follows the
        // activation.
        QTRY_COMPARE_WITH_TIMEOUT(workspace->frontmostApplication(), std::optional(alpha), 5000);
        process.end();
        // end() has already given the event loop a turn, so the termination is compared without
        // polling.
        QCOMPARE(posts->terminations.applications, expected);
    }
};

namespace {

// GNOME Shell's stand-in running our extension, which reports each window the shell focuses.
class GnomeContractDesktop final : public ContractDesktop {
public:
    // Enabled at construction, so every contract test starts with the extension present.
    GnomeContractDesktop() { shell_.enableExtension(); }
    ~GnomeContractDesktop() override {
        QVERIFY2(shell_.scriptErrors.isEmpty(), qPrintable(shell_.scriptErrors.join(QLatin1Char('\n'))));
    }

    std::unique_ptr<WorkspaceProtocol> workspace(NotificationCenter& center) override {
        auto workspace = std::make_unique<GnomeShellWorkspace>(QDBusConnection::sessionBus(), center);
        // If the shell does not answer within 5000 ms, the workspace just built is destroyed and
        // the contract gets null.
        if (!shellAnsweredTheWorkspace())
            return nullptr;
        return workspace;
    }
    // The shell matches a window to its app by the desktop file, whose id it gives with ".desktop".
    bool activate(const Window& window) override {
        ShellWindow focused = windowOf(window.windowClass);
        if (!window.appId.isEmpty())
            focused.appId = window.appId + QStringLiteral(".desktop");
        shell_.focus(focused);
        return true;
    }
    bool activateNoWindow() override {
        shell_.focus(std::nullopt);
        return true;
    }
    bool awaitHandled() override { return shellAnsweredTheWorkspace(); }

private:
    FakeGnomeShell shell_;
};

} // namespace

TARNWELL_WORKSPACE_CONTRACT_MAIN(GnomeShellWorkspaceTest, GnomeContractDesktop)
#include "tst_gnomeshellworkspace.moc"
