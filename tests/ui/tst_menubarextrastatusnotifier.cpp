#include "tests/ui/FakeStatusNotifierWatcher.h"
#include "tests/ui/MenuBarExtraDoubles.h"
#include "tests/ui/StatusNotifierHostCalls.h"
#include "ui/theme/FontRegistry.h"

#include <QApplication>
#include <QCursor>
#include <QProcess>
#include <QQuickWindow>
#include <QScreen>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_MenuBarPlugin)

using namespace tarnwell;
using namespace tarnwell::testing;

// The tray icon as a StatusNotifierItem on X11 (a private X server with a panel along the bottom edge, and a
// StatusNotifierItem host on the test's private session bus), as on Xfce with its StatusNotifier plugin: the host
// draws the icon and its menu and reports no geometry for the icon, only where the user activated it.
class MenuBarExtraStatusNotifierTest : public QObject {
    Q_OBJECT

    MenuBarExtraDoubles doubles_;
    FakeStatusNotifierWatcher watcher_;
    // trayer, docked at the bottom edge: the panel whose edge the screen's available area leaves out.
    QProcess panel_;

    // The host's calls to the item of the scene made last.
    StatusNotifierHostCalls host() { return StatusNotifierHostCalls(watcher_.items().value(scenes_ - 1)); }

    std::unique_ptr<MenuBarExtra> makeScene() {
        auto scene = doubles_.makeScene();
        ++scenes_;
        if (!QTest::qWaitFor([&] { return watcher_.items().size() == scenes_; }, 10000))
            qWarning("the tray item did not register with the watcher");
        return scene;
    }

    static const QScreen& screen() { return *QGuiApplication::primaryScreen(); }

    int scenes_ = 0;

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("xcb"))
            QSKIP("needs an X server (run under tests/platform/with-xvfb.sh)");
        FontRegistry::registerFonts(FontRegistry::bundledFontsDirectory());
        panel_.start(QStringLiteral("trayer"), {QStringLiteral("--edge"), QStringLiteral("bottom"),
                                                QStringLiteral("--SetPartialStrut"), QStringLiteral("true"),
                                                QStringLiteral("--height"), QStringLiteral("30")});
        if (!panel_.waitForStarted())
            QSKIP("trayer is not installed");
        QTRY_VERIFY_WITH_TIMEOUT(screen().availableGeometry().bottom() < screen().geometry().bottom(), 10000);
        QVERIFY(watcher_.start(true));
    }

    void init() { doubles_.reset(); }

    // The window opens against the panel where the host says the user clicked the icon, not at the pointer; the
    // tray menu's "Open Tarnwell", with the pointer on the menu, opens it there too.
    void opensWhereTheHostActivatedTheIcon() {
        const auto scene = makeScene();
        QVERIFY(scene->trayIcon()->geometry().isEmpty());
        const QRect available = screen().availableGeometry();
        const QPoint icon(available.right() - 10, screen().geometry().bottom() - 5);
        const auto isAgainstThePanelByTheIcon = [&] {
            return scene->window() && scene->window()->isExposed() &&
                   scene->window()->geometry().bottom() == available.bottom() &&
                   scene->window()->geometry().right() == available.right();
        };

        QCursor::setPos(available.topLeft() + QPoint(100, 100));
        QVERIFY(host().activate(icon));
        QTRY_VERIFY(isAgainstThePanelByTheIcon());

        scene->window()->close();
        QTRY_VERIFY(!scene->window());
        QCursor::setPos(icon - QPoint(300, 80));
        QVERIFY(host().clickMenuEntry(QStringLiteral("Open Tarnwell")));
        QTRY_VERIFY(isAgainstThePanelByTheIcon());
    }

    // Before the host has said where the icon is (a second launch asks for the window), the window stands against
    // the panel under the pointer, wherever on the screen the pointer is.
    void opensAgainstThePanelWithThePointerMidScreen() {
        const auto scene = makeScene();
        const QRect available = screen().availableGeometry();
        const QPoint pointer(available.center().x(), available.top() + available.height() / 3);
        QCursor::setPos(pointer);

        scene->showWindow();
        QTRY_VERIFY(scene->window() && scene->window()->isExposed());
        QTRY_COMPARE(scene->window()->geometry().bottom(), available.bottom());
        QVERIFY(qAbs(scene->window()->geometry().center().x() - pointer.x()) <= 1);
    }

    // A window opened from the host's menu goes when the user turns away. Where the host closes its menu only after
    // the click has reached the program, the closing menu may take the focus from the window just opened (another
    // window stands in for that): the window stays and gets the focus back once the menu has closed, and from then
    // on goes when the user turns away.
    void windowOpenedFromTheMenuGoesWhenTheUserTurnsAway_data() {
        QTest::addColumn<bool>("menuClosesBeforeTheClick");

        QTest::newRow("menu closed before the click") << true;
        QTest::newRow("menu closing after the click takes the focus") << false;
    }

    void windowOpenedFromTheMenuGoesWhenTheUserTurnsAway() {
        QFETCH(bool, menuClosesBeforeTheClick);
        const auto scene = makeScene();
        QVERIFY(host().menuAboutToShow());
        if (menuClosesBeforeTheClick)
            QVERIFY(host().menuClosed());
        QVERIFY(host().clickMenuEntry(QStringLiteral("Open Tarnwell")));
        QTRY_VERIFY(scene->window() && scene->window()->isActive());

        const auto other = focusAnotherWindow();
        if (!menuClosesBeforeTheClick) {
            QTRY_VERIFY(other->isActive());
            settle();
            QVERIFY(scene->window() && scene->window()->isVisible());
            QVERIFY(host().menuClosed());
            QTRY_VERIFY(scene->window()->isActive());
            other->requestActivate();
        }
        QTRY_VERIFY(!scene->window());
    }

    void cleanupTestCase() {
        panel_.kill();
        panel_.waitForFinished();
    }
};

QTEST_MAIN(MenuBarExtraStatusNotifierTest)
#include "tst_menubarextrastatusnotifier.moc"
