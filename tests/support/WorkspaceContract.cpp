/*
 * Runs one set of QTest cases against any desktop supplied through the makeDesktop factory. The
 * cases check that its workspace names the frontmost application and posts activations as the
 * contract requires. Each test makes a fresh ContractDesktop, gets a workspace posting onto a
 * WorkspacePosts centre, and drives windows through the desktop. It then compares the recorded
 * activations and frontmostApplication. runWithWorkspaceContract runs a desktop's own test object
 * first, then this contract with the same arguments.
 */
#include "tests/support/WorkspaceContract.h"

#include "tests/platform/InstalledApplications.h"
#include "tests/support/PostedApplications.h"

#include <QCoreApplication>
#include <QTest>

// Lets Window sit in a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(tarnwell::testing::ContractDesktop::Window)

namespace tarnwell::testing {

WorkspaceContract::WorkspaceContract(std::function<std::unique_ptr<ContractDesktop>()> makeDesktop)
    : makeDesktop_(std::move(makeDesktop)) {}

// A window's application is known by its desktop entry, then by its class; never by its title.
void WorkspaceContract::identifiesTheApplicationOfTheActiveWindow_data() {
    QTest::addColumn<ContractDesktop::Window>("window");
    QTest::addColumn<RunningApplication>("expected");
    const RunningApplication exampleEditor{QStringLiteral("Example Editor"), QStringLiteral("org.example.Editor")};
    // Both editor rows expect the entry's Name with the desktop-file id as identifier. The
    // class-only row expects the class as both name and identifier.
    QTest::newRow("desktop-file id") << ContractDesktop::Window{QStringLiteral("org.example.Editor"),
                                                                QStringLiteral("editor-bin")}
                                     << exampleEditor;
    QTest::newRow("window class, by the entry's StartupWMClass")
        << ContractDesktop::Window{{}, QStringLiteral("ExampleEditor")} << exampleEditor;
    QTest::newRow("class without an entry") << ContractDesktop::Window{{}, QStringLiteral("Ghost")}
                                            << RunningApplication{QStringLiteral("Ghost"), QStringLiteral("Ghost")};
    // A default Window carries neither id nor class, so the expected application is
    // default-constructed.
    QTest::newRow("nothing known: unknown, never the title") << ContractDesktop::Window{} << RunningApplication{};
}

void WorkspaceContract::identifiesTheApplicationOfTheActiveWindow() {
    QFETCH(ContractDesktop::Window, window);
    QFETCH(RunningApplication, expected);
    // The entry is installed before the desktop is made, so it is there when the workspace looks
    // it up. Its StartupWMClass ties the class ExampleEditor to it, which the second row relies
    // on.
    InstalledApplications installed;
    installed.install(QStringLiteral("org.example.Editor.desktop"),
                      "[Desktop Entry]\nType=Application\nName=Example Editor\nExec=example-editor %F\n"
                      "StartupWMClass=ExampleEditor\n");
    const std::unique_ptr<ContractDesktop> desktop = makeDesktop_();
    // A desktop that cannot show a given window skips that row instead of failing it.
    if (!desktop->canShow(window))
        QSKIP("The desktop shows no such window.");
    WorkspacePosts posts;
    const std::unique_ptr<WorkspaceProtocol> workspace = desktop->workspace(posts.center);
    QVERIFY(workspace);

    QVERIFY(desktop->activate(window));

    // Activation arrives asynchronously, so QTRY retries for up to 5000 ms. Comparing with a
    // one-element list also checks that exactly one activation was posted.
    QTRY_COMPARE_WITH_TIMEOUT(posts.activations.applications, QList{expected}, 5000);
    QCOMPARE(workspace->frontmostApplication(), std::optional(expected));
}

// Another window of the frontmost application, or focus leaving every window and coming back to the frontmost
// application, is no change: nothing is posted, and the application stays frontmost meanwhile.
void WorkspaceContract::postsOneActivationPerApplicationChange() {
    // No entries are installed, so Alpha and Beta are known only by class, which becomes both name
    // and identifier.
    InstalledApplications noApplications;
    const RunningApplication alpha{QStringLiteral("Alpha"), QStringLiteral("Alpha")};
    const RunningApplication beta{QStringLiteral("Beta"), QStringLiteral("Beta")};
    const ContractDesktop::Window alphaWindow{{}, QStringLiteral("Alpha")};
    const ContractDesktop::Window betaWindow{{}, QStringLiteral("Beta")};
    const std::unique_ptr<ContractDesktop> desktop = makeDesktop_();
    WorkspacePosts posts;
    const std::unique_ptr<WorkspaceProtocol> workspace = desktop->workspace(posts.center);
    QVERIFY(workspace);

    QVERIFY(desktop->activate(alphaWindow));
    QTRY_COMPARE_WITH_TIMEOUT(posts.activations.applications, QList{alpha}, 5000);
    // Reactivating Alpha's window must post nothing. awaitHandled waits until the desktop has
    // processed it, so a stray post would show in the next comparison.
    QVERIFY(desktop->activate(alphaWindow));
    QVERIFY(desktop->awaitHandled());
    QVERIFY(desktop->activate(betaWindow));
    QTRY_COMPARE_WITH_TIMEOUT(posts.activations.applications, (QList{alpha, beta}), 5000);
    // Focus leaves every window. Beta must stay frontmost and nothing may be posted.
    QVERIFY(desktop->activateNoWindow());
    QVERIFY(desktop->awaitHandled());
    QCOMPARE(workspace->frontmostApplication(), std::optional(beta));
    // Returning to Beta after no window is still no change, so the only post still to come is
    // Alpha's.
    QVERIFY(desktop->activate(betaWindow));
    QVERIFY(desktop->awaitHandled());
    QVERIFY(desktop->activate(alphaWindow));

    // Exactly three posts show that the repeated and returning activations were swallowed.
    QTRY_COMPARE_WITH_TIMEOUT(posts.activations.applications, (QList{alpha, beta, alpha}), 5000);
    QCOMPARE(workspace->frontmostApplication(), std::optional(alpha));
}

int runWithWorkspaceContract(int argc, char** argv, QObject& desktopTest,
                             std::function<std::unique_ptr<ContractDesktop>()> makeDesktop) {
    WorkspaceContract contract(std::move(makeDesktop));
    // Both runs share argc and argv. Each qExec returns its failure count, and the two are reduced
    // to an exit status of 1 if either failed.
    const int desktopFailures = QTest::qExec(&desktopTest, argc, argv);
    const int contractFailures = QTest::qExec(&contract, argc, argv);
    return desktopFailures != 0 || contractFailures != 0 ? 1 : 0;
}

} // namespace tarnwell::testing
