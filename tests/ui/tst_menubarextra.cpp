#include "tests/support/FakeAuthController.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/TestConfiguration.h"
#include "tracking/configuration/UserDefaults.h"
#include "ui/app/AppDelegate.h"
#include "ui/app/MenuBarExtra.h"
#include "ui/app/StatusBarIconState.h"
#include "ui/theme/AssetCatalog.h"
#include "ui/theme/FontRegistry.h"

#include <QApplication>
#include <QProcess>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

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

} // namespace

// The tray icon and its window on a real X server: first on a desktop without a tray, then with trayer as the
// tray host (the functions run in this order).
class MenuBarExtraTest : public QObject {
    Q_OBJECT

    QTemporaryDir dir_;
    std::unique_ptr<UserDefaults> defaults_;
    std::unique_ptr<Configuration> configuration_ = testConfiguration();
    FakeAuthController auth_;
    FakeUserActivityController tracking_;
    ManualTimerProvider timers_;
    std::unique_ptr<StatusBarIconState> iconState_;
    std::unique_ptr<AppDelegate> delegate_;
    int replies_ = 0;
    QProcess trayHost_;

    std::unique_ptr<MenuBarExtra> makeScene() {
        return std::make_unique<MenuBarExtra>(MenuBarExtra::Dependencies{
            .userActivityController = tracking_,
            .defaults = *defaults_,
            .configuration = *configuration_,
            .timerProvider = timers_,
            .statusBarIconState = *iconState_,
            .appDelegate = *delegate_,
            .openURL = [](const QUrl&) {},
        });
    }

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under tests/platform/with-xvfb.sh)");
        FontRegistry::registerFonts(FontRegistry::bundledFontsDirectory());
        tracking_.auth = &auth_;
    }

    void init() {
        QFile::remove(dir_.filePath(QStringLiteral("settings.ini")));
        defaults_ = std::make_unique<UserDefaults>(dir_.filePath(QStringLiteral("settings.ini")));
        iconState_ = std::make_unique<StatusBarIconState>(tracking_.stats, tracking_.permissions);
        replies_ = 0;
        delegate_ = std::make_unique<AppDelegate>(*configuration_, timers_, [this] { ++replies_; });
        QGuiApplication::setQuitOnLastWindowClosed(true);
    }

    // Without a tray the user could not reach the window: it opens as a normal window at once, and closing it
    // ends the program.
    void withoutTrayTheWindowOpensAtLaunch() {
        QVERIFY(!QSystemTrayIcon::isSystemTrayAvailable());
        const auto scene = makeScene();
        QVERIFY(!scene->trayIcon().isVisible());
        QVERIFY(scene->window());
        QTRY_VERIFY(scene->window()->isExposed());
        QVERIFY(!(scene->window()->flags() & Qt::FramelessWindowHint));
        QVERIFY(QGuiApplication::quitOnLastWindowClosed());
    }

    void startTrayHost() {
        trayHost_.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("top")});
        if (!trayHost_.waitForStarted())
            QSKIP("trayer is not installed");
        QTRY_VERIFY_WITH_TIMEOUT(QSystemTrayIcon::isSystemTrayAvailable(), 10000);
    }

    // The icon toggles a frameless window; the window exists only while it is open (the tray program holds none
    // at rest), and closing it never ends the program.
    void iconTogglesTheWindow() {
        const auto scene = makeScene();
        QVERIFY(scene->trayIcon().isVisible());
        QVERIFY(!scene->window());
        QVERIFY(!QGuiApplication::quitOnLastWindowClosed());

        emit scene->trayIcon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(scene->window());
        QTRY_VERIFY(scene->window()->isExposed());
        QVERIFY(scene->window()->flags() & Qt::FramelessWindowHint);

        emit scene->trayIcon().activated(QSystemTrayIcon::Context);
        QVERIFY(scene->window()->isVisible());
        emit scene->trayIcon().activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(!scene->window());

        // Made anew at the next click.
        emit scene->trayIcon().activated(QSystemTrayIcon::Trigger);
        QVERIFY(scene->window());
        QTRY_VERIFY(scene->window()->isExposed());
    }

    // A window under the icon is a menu: it goes when another window takes the focus.
    void focusElsewhereClosesTheWindow() {
        const auto scene = makeScene();
        emit scene->trayIcon().activated(QSystemTrayIcon::Trigger);
        QTRY_VERIFY(scene->window()->isActive());

        QWindow other;
        other.resize(100, 100);
        other.show();
        other.requestActivate();
        QTRY_VERIFY(!scene->window());
    }

    // The icon shows the signed-out image while nobody is signed in and while the state warns.
    void iconFollowsSignInAndWarning() {
        const auto scene = makeScene();
        QCOMPARE(iconImage(scene->trayIcon().icon()), assetImage("StatusBarIconLoggedOut"));
        defaults_->setBool(QStringLiteral("loggedIn"), true);
        QCOMPARE(iconImage(scene->trayIcon().icon()), assetImage("StatusBarIcon"));
        tracking_.stats.setConnectionStatus(ConnectionStatus::failing({APIFailureReason::networkUnavailable}));
        QCOMPARE(iconImage(scene->trayIcon().icon()), assetImage("StatusBarIconLoggedOut"));
        tracking_.stats.setConnectionStatus(ConnectionStatus::active());
        QCOMPARE(iconImage(scene->trayIcon().icon()), assetImage("StatusBarIcon"));
        QCOMPARE(scene->trayIcon().toolTip(), QStringLiteral("Tarnwell"));
    }

    // The context menu is the application menu: the update command, and "Quit" through the delegate's quit path.
    void menuChecksForUpdatesAndQuits() {
        const auto scene = makeScene();
        QStringList texts;
        QAction* quit = nullptr;
        for (QAction* action : scene->menu().actions()) {
            if (action->isSeparator())
                continue;
            texts.append(action->text());
            if (action->text() == QLatin1String("Quit"))
                quit = action;
        }
        QCOMPARE(texts, QStringList({QStringLiteral("Check for Updates\u2026"), QStringLiteral("Quit")}));
        QVERIFY(scene->menu().actions().first()->isEnabled());

        quit->trigger();
        QTRY_COMPARE(replies_, 1);
    }

    // What a second launch asks for: the window comes to the front, even when it was never opened.
    void secondLaunchShowsTheWindow() {
        const auto scene = makeScene();
        scene->showWindow();
        QTRY_VERIFY(scene->window()->isExposed());
    }

    void cleanupTestCase() {
        trayHost_.kill();
        trayHost_.waitForFinished();
    }
};

QTEST_MAIN(MenuBarExtraTest)
#include "tst_menubarextra.moc"
