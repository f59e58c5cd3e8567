/*
 * Tests MenuBarViewModel over a real AuthController and a fake user-activity controller, driving
 * it through the loggedIn default, settings toggles, dismissals and log-outs. Child view models
 * (login, settings page) are made when their screen appears and released with deleteLater, so a
 * test holds them in a QPointer and flushes deferred deletes before checking they went. The
 * log-out runs in a fixed order: the flush first, held at the fixture's gate; then the statistics
 * reset, the token removal, the user name removal and the loggedIn default going false.
 */
#include "sync/auth/AuthController.h"
#include "sync/auth/KeychainHelperProtocol.h"
#include "tests/support/FakeAccessibilitySwitch.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/RecordedDesktop.h"
#include "tests/support/ServiceClientFixture.h"
#include "ui/menubar/MenuBarViewModel.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QString loggedInKey = QStringLiteral("loggedIn");
const QString userNameKey = QStringLiteral("UserName");

// The popover over a real sign-in state (an AuthController on an in-memory keychain) and a coordinator whose flush
// and refresh wait at a gate the test opens.
struct PopoverFixture : ServiceClientFixture {
    // The token and the user name are written before the AuthController is built at the end, so a
    // signed-in fixture starts with an access token already loaded.
    explicit PopoverFixture(bool signedIn, const std::optional<QString>& version = std::nullopt) {
        if (signedIn) {
            keychain->save("token", QLatin1String(KeychainHelperProtocol::accessTokenItemName),
                           keychain->accountName());
            defaults.setString(userNameKey, QStringLiteral("ada@example.com"));
        }
        // A nullopt version reaches the view model as no version, which versionLabel shows as a
        // bare "v".
        configuration = testConfiguration(QStringLiteral("https://tarnwell.test"), QStringLiteral("Test"), version);
        auth = std::make_unique<AuthController>(keychain, account, defaults, session, *configuration);
        // The fake's flush and refresh calls wait on this gate. With the gate closed, a log-out
        // stays in progress, and opening it lets the pending call finish.
        tracking.auth = auth.get();
        tracking.gate = &gate;
        popover = std::make_unique<MenuBarViewModel>(MenuBarViewModel::Dependencies{
            .userActivityController = tracking,
            .account = account,
            .defaults = defaults,
            .configuration = *configuration,
            .timerProvider = timers,
            .desktop = desktop.actions(),
            .accessibilitySwitch = accessibility});
    }

    // Members are destroyed in reverse order, so popover goes first, before the auth, tracking and
    // gate it was built on.
    Gate gate;
    FakeUserActivityController tracking;
    std::unique_ptr<AuthController> auth;
    ManualTimerProvider timers;
    RecordedDesktop desktop;
    FakeAccessibilitySwitch accessibility;
    std::unique_ptr<MenuBarViewModel> popover;
};

// Lets the models dropped with deleteLater go.
void dropReleasedModels() {
    // Runs the pending deleteLater deletions now, so a QPointer to a released model becomes null
    // without a trip through the event loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

class MenuBarViewModelTest : public QObject {
    Q_OBJECT

private slots:
    // The login view model exists only while the loggedIn default is false, and it follows every
    // change of that default.
    void screensFollowLoggedIn() {
        PopoverFixture fixture(false);
        MenuBarViewModel& popover = *fixture.popover;
        QVERIFY(!popover.loggedIn());
        QPointer<LoginViewModel> login = popover.loginViewModel();
        QVERIFY(login);
        QSignalSpy changes(&popover, &MenuBarViewModel::loggedInChanged);

        fixture.defaults.setBool(loggedInKey, true);
        QVERIFY(popover.loggedIn());
        QCOMPARE(popover.loginViewModel(), nullptr);
        // Before this flush the old login model is only scheduled for deletion, so the QPointer
        // would still hold it.
        dropReleasedModels();
        QVERIFY(!login);
        // A write of the same value is no change.
        fixture.defaults.setBool(loggedInKey, true);
        // The one change comes from the first write; the second write of true emits nothing.
        QCOMPARE(changes.count(), 1);

        fixture.defaults.setBool(loggedInKey, false);
        QVERIFY(popover.loginViewModel());
        QCOMPARE(changes.count(), 2);
    }

    // The gate is opened so the refresh started by each opening completes. The three signals are
    // open, close, open.
    void settingsPageIsMadeWhenShownAndDroppedWhenLeft() {
        PopoverFixture fixture(true);
        fixture.gate.open();
        MenuBarViewModel& popover = *fixture.popover;
        QSignalSpy changes(&popover, &MenuBarViewModel::showsSettingsPageChanged);

        popover.toggleSettings();
        QVERIFY(popover.showsSettingsPage());
        QPointer<SettingsPageViewModel> page = popover.settingsPage();
        QVERIFY(page);
        // Every opening refreshes the summary.
        QCOMPARE(fixture.tracking.refreshCalls, 1);

        popover.toggleSettings();
        QVERIFY(!popover.showsSettingsPage());
        QCOMPARE(popover.settingsPage(), nullptr);
        dropReleasedModels();
        QVERIFY(!page);

        popover.toggleSettings();
        QCOMPARE(fixture.tracking.refreshCalls, 2);
        QCOMPARE(changes.count(), 3);
    }

    // However the settings page was left open, the next opening of the window shows the main page.
    void dismissalAndBackReturnToTheMainPage_data() {
        QTest::addColumn<bool>("byBack");
        QTest::newRow("window dismissed") << false;
        QTest::newRow("back button") << true;
    }

    // Both ways of leaving the settings page must clear showsSettingsPage.
    void dismissalAndBackReturnToTheMainPage() {
        QFETCH(bool, byBack);
        PopoverFixture fixture(true);
        fixture.gate.open();
        MenuBarViewModel& popover = *fixture.popover;
        popover.toggleSettings();

        if (byBack)
            popover.settingsPage()->back();
        else
            popover.dismiss();
        QVERIFY(!popover.showsSettingsPage());

        // Dismissing the main page changes nothing.
        QSignalSpy changes(&popover, &MenuBarViewModel::showsSettingsPageChanged);
        popover.dismiss();
        QCOMPARE(changes.count(), 0);
    }

    void logOutFlushesThenResetsSignsOutAndForgetsTheUser() {
        PopoverFixture fixture(true);
        MenuBarViewModel& popover = *fixture.popover;
        // A known total of 3600 seconds makes the statistics reset visible: it reads nullopt once
        // the log-out completes.
        ApiActivityUploadResponseData summary;
        summary.totalTime = 3600;
        fixture.tracking.stats.apply(summary);
        // Opened so the test can check that a finished log-out leaves the settings page.
        popover.toggleSettings();

        // The gate is still closed here, so the log-out stops inside the flush.
        popover.logOut();
        // Until the flush is over, nothing else happens: the sessions go out under the signed-in account.
        QCOMPARE(fixture.tracking.flushCalls, 1);
        QVERIFY(popover.isLoggingOut());
        QVERIFY(popover.loggedIn());
        QVERIFY(fixture.auth->accessToken());
        QCOMPARE(fixture.tracking.stats.totalTimeSeconds(), 3600);
        QVERIFY(fixture.defaults.contains(userNameKey));

        fixture.gate.open();
        // Completion comes through queued work after the gate opens, hence the retrying check.
        QTRY_VERIFY(!popover.isLoggingOut());
        QCOMPARE(fixture.tracking.stats.totalTimeSeconds(), std::nullopt);
        QVERIFY(!popover.loggedIn());
        QVERIFY(!fixture.auth->accessToken());
        QVERIFY(!fixture.defaults.contains(userNameKey));
        QVERIFY(popover.loginViewModel());
        // A later sign-in opens on the main page.
        QVERIFY(!popover.showsSettingsPage());
    }

    // A second request while a sign-out runs must not sign out the account signed in after the first.
    void logOutRunsOneAtATime() {
        PopoverFixture fixture(true);
        MenuBarViewModel& popover = *fixture.popover;

        popover.logOut();
        popover.logOut();
        popover.mainPage()->logOut();
        QCOMPARE(fixture.tracking.flushCalls, 1);

        fixture.gate.open();
        QTRY_VERIFY(!popover.isLoggingOut());
        QVERIFY(!popover.loggedIn());

        // Signed in again: nothing of the ignored requests remains to sign this account out.
        fixture.keychain->save("token2", QLatin1String(KeychainHelperProtocol::accessTokenItemName),
                               fixture.keychain->accountName());
        // Signs the account back in through the keychain and the loggedIn default. The
        // processEvents call gives any queued continuation of the ignored requests the chance to
        // run; the unchanged flush count shows none did.
        fixture.auth->loadAccessToken(true, *fixture.keychain);
        fixture.defaults.setBool(loggedInKey, true);
        QCoreApplication::processEvents();
        QVERIFY(popover.loggedIn());
        QCOMPARE(fixture.tracking.flushCalls, 1);

        // A new request is honoured once the first has finished.
        popover.logOut();
        QTRY_VERIFY(!popover.loggedIn());
        QCOMPARE(fixture.tracking.flushCalls, 2);
    }

    // The sign-out completes even when the window goes during the flush.
    void logOutCompletesAfterThePopoverWent() {
        PopoverFixture fixture(true);
        fixture.popover->logOut();
        // The view model is destroyed while the flush waits. The auth, defaults and gate belong to
        // the fixture and outlive it.
        fixture.popover.reset();

        fixture.gate.open();
        QTRY_VERIFY(!fixture.auth->accessToken());
        QVERIFY(!fixture.defaults.contains(userNameKey));
        QCOMPARE(fixture.defaults.boolValue(loggedInKey), false);
    }

    // The desktop actions come in this order: open the link, toggle the window, hide the
    // application; quitting ends with terminate.
    void linksOpenThenCloseTheWindowThenHideTheApplication() {
        PopoverFixture fixture(true);
        fixture.popover->openAndCloseMenu(QUrl(QStringLiteral("https://tarnwell.test/suggestions")));
        QCOMPARE(fixture.desktop.calls,
                 (QStringList{QStringLiteral("open https://tarnwell.test/suggestions"), QStringLiteral("toggle"),
                              QStringLiteral("hide")}));

        fixture.popover->quit();
        QCOMPARE(fixture.desktop.calls.last(), QStringLiteral("terminate"));
    }

    void versionLabel_data() {
        QTest::addColumn<std::optional<QString>>("version");
        QTest::addColumn<QString>("text");
        QTest::newRow("version") << std::optional(QStringLiteral("1.4.2")) << QStringLiteral("v1.4.2");
        QTest::newRow("no version") << std::optional<QString>() << QStringLiteral("v");
    }

    void versionLabel() {
        QFETCH(std::optional<QString>, version);
        QFETCH(QString, text);
        PopoverFixture fixture(true, version);
        QCOMPARE(fixture.popover->versionText(), text);
    }
};

// Runs under a QCoreApplication, with no GUI.
QTEST_GUILESS_MAIN(MenuBarViewModelTest)
#include "tst_menubarviewmodel.moc"
