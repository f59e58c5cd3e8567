#include "tests/ui/MenuBarExtraDoubles.h"
#include "ui/app/MenuBarWindowPlacement.h"
#include "ui/theme/AssetCatalog.h"
#include "ui/theme/FontRegistry.h"

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

#include <xcb/xcb.h>

#include <memory>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_MenuBarPlugin)

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

QImage iconImage(const QIcon& icon) {
    return icon.pixmap(22, 22).toImage();
}

QImage assetImage(const char* name) {
    return iconImage(QIcon(AssetCatalog::imagePath(QLatin1String(name))));
}

MenuBarViewModel& popoverOf(const MenuBarExtra& scene) {
    return *scene.window()->property("viewModel").value<MenuBarViewModel*>();
}

// The account menu's entry that runs the application's update command, with the menu open.
QObject* openUpdateItemOf(const MenuBarExtra& scene) {
    QObject* menu = scene.window()->findChild<QObject*>(QStringLiteral("accountMenu"));
    if (!menu || !QMetaObject::invokeMethod(menu, "open"))
        return nullptr;
    return scene.window()->findChild<QObject*>(QStringLiteral("checkForUpdatesItem"));
}

// The window's states as the window manager reads them (_NET_WM_STATE).
QStringList windowManagerStates(const QWindow& window) {
    xcb_connection_t* connection = qGuiApp->nativeInterface<QNativeInterface::QX11Application>()->connection();
    const auto atom = [connection](const char* name) {
        xcb_intern_atom_reply_t* reply =
            xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(qstrlen(name)), name), nullptr);
        const xcb_atom_t found = reply ? reply->atom : xcb_atom_t(XCB_ATOM_NONE);
        free(reply);
        return found;
    };
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection,
        xcb_get_property(connection, 0, xcb_window_t(window.winId()), atom("_NET_WM_STATE"), XCB_ATOM_ATOM, 0, 64),
        nullptr);
    QStringList states;
    if (reply) {
        const auto* atoms = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply));
        for (int index = 0; index < xcb_get_property_value_length(reply) / 4; ++index) {
            xcb_get_atom_name_reply_t* name =
                xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atoms[index]), nullptr);
            if (name)
                states.append(QString::fromLatin1(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
            free(name);
        }
        free(reply);
    }
    return states;
}

QAction* menuAction(MenuBarExtra& scene, const char* text) {
    for (QAction* action : scene.menu().actions())
        if (action->text() == QString::fromUtf8(text))
            return action;
    return nullptr;
}

QStringList menuTexts(MenuBarExtra& scene) {
    QStringList texts;
    for (QAction* action : scene.menu().actions())
        if (!action->isSeparator())
            texts.append(action->text());
    return texts;
}

} // namespace

// The tray icon and its window on a real X server: first on a desktop without a tray, then with trayer as the
// tray host (the functions run in this order).
class MenuBarExtraTest : public QObject {
    Q_OBJECT

    MenuBarExtraDoubles doubles_;
    QProcess trayHost_;

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under tests/platform/with-xvfb.sh)");
        FontRegistry::registerFonts(FontRegistry::bundledFontsDirectory());
    }

    void init() {
        doubles_.reset();
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }

    // Without a tray the user could not reach the window: it opens as a normal window at once, and closing it
    // ends the program.
    void withoutTrayTheWindowOpensAtLaunch() {
        const auto scene = doubles_.makeScene();
        QVERIFY(!scene->trayIcon());
        QVERIFY(scene->window());
        QTRY_VERIFY(scene->window()->isExposed());
        QVERIFY(!(scene->window()->flags() & Qt::FramelessWindowHint));
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
        // A normal window: the taskbar lists it, under the program's icon.
        QVERIFY(!windowManagerStates(*scene->window()).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
        QCOMPARE(iconImage(scene->window()->icon()), assetImage("StatusBarIcon"));
    }

    // Without a tray its menu is out of reach: the account menu offers the update command, which runs the updater's
    // check (its message carries the program's icon too).
    void withoutTrayTheAccountMenuChecksForUpdates() {
        doubles_.account->setSignedIn(true);
        const auto scene = doubles_.makeScene();
        QTRY_VERIFY(scene->window()->isExposed());
        QObject* item = openUpdateItemOf(*scene);
        QVERIFY(item);
        QTRY_VERIFY(item->property("visible").toBool());
        QVERIFY(item->property("enabled").toBool());
        QCOMPARE(item->property("text").toString(), QStringLiteral("Check for Updates\u2026"));

        QMetaObject::invokeMethod(item, "triggered");
        const auto shownMessage = []() -> QMessageBox* {
            for (QWidget* widget : QApplication::topLevelWidgets())
                if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible())
                    return box;
            return nullptr;
        };
        QTRY_VERIFY(shownMessage());
        QMessageBox* message = shownMessage();
        QVERIFY(!doubles_.delegate->checkForUpdatesViewModel().canCheckForUpdates());
        QCOMPARE(iconImage(message->windowIcon()), assetImage("StatusBarIcon"));
        message->close();
        QTRY_VERIFY(doubles_.delegate->checkForUpdatesViewModel().canCheckForUpdates());
    }

    // Without a tray nothing could bring a closed window back: the minimise button minimises it (it stays in the
    // taskbar), and opening a page leaves it as it is.
    void withoutTrayTheWindowIsNeverPutAway_data() {
        QTest::addColumn<QString>("action");
        QTest::addColumn<bool>("minimized");

        QTest::newRow("minimise button") << "minimize" << true;
        QTest::newRow("forgot password link") << "forgotPassword" << false;
        QTest::newRow("page link of the signed-in window") << "page" << false;
    }

    void withoutTrayTheWindowIsNeverPutAway() {
        QFETCH(QString, action);
        QFETCH(bool, minimized);
        const auto scene = doubles_.makeScene();
        QTRY_VERIFY(scene->window()->isExposed());
        MenuBarViewModel& popover = popoverOf(*scene);

        if (action == QLatin1String("minimize")) {
            popover.loginViewModel()->minimize();
        } else if (action == QLatin1String("forgotPassword")) {
            popover.loginViewModel()->openAndCloseMenu(popover.loginViewModel()->forgotPasswordURL());
            QCOMPARE(doubles_.openedURLs, QStringList(doubles_.configuration->forgotPasswordURL().toString()));
        } else {
            popover.openAndCloseMenu(doubles_.configuration->suggestionsURL());
            QCOMPARE(doubles_.openedURLs, QStringList(doubles_.configuration->suggestionsURL().toString()));
        }
        settle();

        QVERIFY(scene->window());
        QVERIFY(scene->window()->isVisible());
        if (minimized)
            QTRY_COMPARE(scene->window()->visibility(), QWindow::Minimized);
        else
            QCOMPARE_NE(scene->window()->visibility(), QWindow::Minimized);
    }

    // A normal window is no menu: the user looking at another window dismisses nothing, so the failure message
    // under the Log In button and the settings page stay.
    void withoutTrayFocusElsewhereDismissesNothing_data() {
        QTest::addColumn<bool>("signedIn");

        QTest::newRow("failure message of the sign-in screen") << false;
        QTest::newRow("settings page") << true;
    }

    void withoutTrayFocusElsewhereDismissesNothing() {
        QFETCH(bool, signedIn);
        doubles_.account->setSignedIn(signedIn);
        const auto scene = doubles_.makeScene();
        QTRY_VERIFY(scene->window()->isActive());
        MenuBarViewModel& popover = popoverOf(*scene);
        if (signedIn) {
            popover.toggleSettings();
        } else {
            doubles_.auth.logInFailure = AuthenticationError(AuthenticationError::invalidLoginDetails);
            LoginViewModel& login = *popover.loginViewModel();
            login.setUsername(QStringLiteral("someone@example.com"));
            login.setPassword(QStringLiteral("wrong password"));
            login.logIn();
            QTRY_VERIFY(!login.responseText().isEmpty());
        }

        const auto other = focusAnotherWindow();
        QTRY_VERIFY(other->isActive());
        settle();

        QVERIFY(scene->window()->isVisible());
        if (signedIn)
            QVERIFY(popover.showsSettingsPage());
        else
            QVERIFY(!popover.loginViewModel()->responseText().isEmpty());
    }

    // A panel that starts after the program (at login the two race) still gets the icon, and from then on closing
    // the window only puts it away. The window already shown stays a normal window: the user looking at another
    // window leaves it there. The next opening from the icon is the menu under it.
    void trayStartingAfterTheProgramGetsTheIcon() {
        const auto scene = doubles_.makeScene();
        QTRY_VERIFY(scene->window()->isActive());
        QVERIFY(!scene->trayIcon());

        trayHost_.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
        if (!trayHost_.waitForStarted())
            QSKIP("trayer is not installed");
        QTRY_VERIFY_WITH_TIMEOUT(scene->trayIcon() && scene->trayIcon()->isVisible(), 10000);
        // Docked in trayer's panel, which reports where the icon is.
        QTRY_VERIFY_WITH_TIMEOUT(!scene->trayIcon()->geometry().isEmpty(), 10000);
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());

        const auto other = focusAnotherWindow();
        QTRY_VERIFY(other->isActive());
        settle();
        QVERIFY(scene->window() && scene->window()->isVisible());
        QVERIFY(!(scene->window()->flags() & Qt::FramelessWindowHint));

        scene->window()->close();
        settle();
        QCOMPARE(doubles_.replies, 0);
        emit scene->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(scene->window() && scene->window()->isActive());
        QVERIFY(scene->window()->flags() & Qt::FramelessWindowHint);
        other->requestActivate();
        QTRY_VERIFY(!scene->window());
    }

    // The icon toggles a frameless window; the window exists only while it is open (the tray program holds none
    // at rest), and closing it never ends the program.
    void iconTogglesTheWindow() {
        const auto scene = doubles_.makeScene();
        QVERIFY(scene->trayIcon()->isVisible());
        QVERIFY(!scene->window());
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());

        emit scene->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(scene->window());
        QTRY_VERIFY(scene->window()->isExposed());
        QVERIFY(scene->window()->flags() & Qt::FramelessWindowHint);
        // A menu, not a window of its own: no taskbar button, and the program's icon wherever one is drawn.
        QVERIFY(windowManagerStates(*scene->window()).contains(QStringLiteral("_NET_WM_STATE_SKIP_TASKBAR")));
        QCOMPARE(iconImage(scene->window()->icon()), assetImage("StatusBarIcon"));

        emit scene->trayIcon()->activated(QSystemTrayIcon::Context);
        QVERIFY(scene->window()->isVisible());
        emit scene->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(!scene->window());

        // Made anew at the next click.
        emit scene->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QVERIFY(scene->window());
        QTRY_VERIFY(scene->window()->isExposed());
    }

    // A window under the icon is a menu: it goes when another window takes the focus, whether the icon opened it or
    // the tray menu's "Open Tarnwell" did (the menu gone before the window opens, as Qt's own menu is).
    void focusElsewhereClosesTheWindow_data() {
        QTest::addColumn<bool>("fromMenu");

        QTest::newRow("opened by the icon") << false;
        QTest::newRow("opened from the tray menu") << true;
    }

    void focusElsewhereClosesTheWindow() {
        QFETCH(bool, fromMenu);
        const auto scene = doubles_.makeScene();
        if (fromMenu)
            menuAction(*scene, "Open Tarnwell")->trigger();
        else
            emit scene->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(scene->window() && scene->window()->isActive());
        QVERIFY(scene->window()->flags() & Qt::FramelessWindowHint);

        const auto other = focusAnotherWindow();
        QTRY_VERIFY(!scene->window());
    }

    // The icon shows the signed-out image while nobody is signed in and while the state warns.
    void iconFollowsSignInAndWarning() {
        const auto scene = doubles_.makeScene();
        QCOMPARE(iconImage(scene->trayIcon()->icon()), assetImage("StatusBarIconLoggedOut"));
        doubles_.account->setSignedIn(true);
        QCOMPARE(iconImage(scene->trayIcon()->icon()), assetImage("StatusBarIcon"));
        doubles_.tracking.stats.setConnectionStatus(ConnectionStatus::failing({APIFailureReason::networkUnavailable}));
        QCOMPARE(iconImage(scene->trayIcon()->icon()), assetImage("StatusBarIconLoggedOut"));
        doubles_.tracking.stats.setConnectionStatus(ConnectionStatus::active());
        QCOMPARE(iconImage(scene->trayIcon()->icon()), assetImage("StatusBarIcon"));
        QCOMPARE(scene->trayIcon()->toolTip(), QStringLiteral("Tarnwell"));
    }

    // The context menu is the application menu: the update command, and "Quit" through the delegate's quit path. The
    // quit waits for a slow final upload, and "Quit" again meanwhile does not throw the upload away.
    void menuChecksForUpdatesAndQuits() {
        doubles_.account->setSignedIn(true);
        const auto scene = doubles_.makeScene();
        // The update command is the tray menu's; the window's account menu does not offer it a second time.
        emit scene->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(scene->window()->isExposed());
        QObject* updateItem = openUpdateItemOf(*scene);
        QVERIFY(updateItem);
        QTRY_VERIFY(scene->window()->findChild<QObject*>(QStringLiteral("logOutItem"))->property("visible").toBool());
        QVERIFY(!updateItem->property("visible").toBool());

        QCOMPARE(menuTexts(*scene), QStringList({QStringLiteral("Open Tarnwell"),
                                                 QStringLiteral("Check for Updates\u2026"), QStringLiteral("Quit")}));
        QVERIFY(menuAction(*scene, "Check for Updates\u2026")->isEnabled());

        Gate finalUpload;
        doubles_.tracking.gate = &finalUpload;
        doubles_.tracking.flushOutcome = {.kind = UploadOutcome::Kind::sent, .sessionCount = 3};
        // Not owned: the doubles outlive the delegate.
        doubles_.delegate->setUserActivityController(std::shared_ptr<UserActivityControllerProtocol>(
            &doubles_.tracking, [](UserActivityControllerProtocol*) {}));
        menuAction(*scene, "Quit")->trigger();
        QTRY_COMPARE(doubles_.tracking.flushCalls, 1);
        menuAction(*scene, "Quit")->trigger();
        QCoreApplication::processEvents();
        QCOMPARE(doubles_.tracking.cancelRequestsCalls, 0);
        QCOMPARE(doubles_.replies, 0);

        QTest::ignoreMessage(QtInfoMsg, "Final upload: 3 sessions sent.");
        finalUpload.open();
        doubles_.tracking.gate = nullptr;
        QCOMPARE(doubles_.replies, 1);
        QCOMPARE(doubles_.tracking.flushCalls, 1);
    }

    // Where the tray turns a click into the menu (GNOME's AppIndicator), the menu's first item opens the window under
    // the icon. A host may close its menu only after the click has reached the program, and the closing menu may
    // take the focus from the window just opened (another window stands in for that): the window stays, gets the
    // focus back once the menu has gone, and from then on goes when the user turns away.
    void closingMenuTakingTheFocusLeavesTheWindow() {
        const auto scene = doubles_.makeScene();
        QCOMPARE(menuTexts(*scene).value(0), QStringLiteral("Open Tarnwell"));
        emit scene->menu().aboutToShow();
        menuAction(*scene, "Open Tarnwell")->trigger();
        QTRY_VERIFY(scene->window() && scene->window()->isActive());

        const auto other = focusAnotherWindow();
        QTRY_VERIFY(other->isActive());
        settle();
        QVERIFY(scene->window() && scene->window()->isVisible());

        emit scene->menu().aboutToHide();
        QTRY_VERIFY(scene->window()->isActive());
        other->requestActivate();
        QTRY_VERIFY(!scene->window());
    }

    // What a second launch asks for: the window comes to the front, even when it was never opened.
    void secondLaunchShowsTheWindow() {
        const auto scene = doubles_.makeScene();
        scene->showWindow();
        QTRY_VERIFY(scene->window()->isExposed());
    }

    // With the panel at the bottom the window opens above the icon; when its content shrinks while it is open (the
    // sign-in), it stays against the panel instead of leaving a gap above it.
    void windowAboveABottomPanelStaysAgainstIt() {
        trayHost_.kill();
        trayHost_.waitForFinished();
        QTRY_VERIFY_WITH_TIMEOUT(!QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        trayHost_.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom")});
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
        const auto scene = doubles_.makeScene();
        // The panel docks at the bottom once it is mapped.
        const int screenMiddle = QGuiApplication::primaryScreen()->geometry().center().y();
        QTRY_VERIFY_WITH_TIMEOUT(scene->trayIcon()->geometry().top() > screenMiddle, 10000);
        const QRect icon = scene->trayIcon()->geometry();
        const QScreen* screen = QGuiApplication::screenAt(icon.center());

        emit scene->trayIcon()->activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(scene->window()->isExposed());
        const int signedOutHeight = scene->window()->height();
        doubles_.account->setSignedIn(true);
        QTRY_VERIFY(scene->window()->height() < signedOutHeight);

        QTRY_COMPARE(scene->window()->position(),
                     menuBarWindowPosition({icon, QPoint(), screen->geometry(), screen->availableGeometry()},
                                           scene->window()->size()));
        QVERIFY(scene->window()->geometry().bottom() < icon.top());
    }

    void cleanupTestCase() {
        trayHost_.kill();
        trayHost_.waitForFinished();
    }
};

QTEST_MAIN(MenuBarExtraTest)
#include "tst_menubarextra.moc"
