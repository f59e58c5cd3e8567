#include "tests/ui/FakeStatusNotifierWatcher.h"
#include "tests/ui/MenuBarExtraDoubles.h"
#include "tests/ui/StatusNotifierHostCalls.h"
#include "tests/wayland/FootWindow.h"
#include "ui/theme/FontRegistry.h"

#include <QApplication>
#include <QJsonArray>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_MenuBarPlugin)

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

QSize implicitSizeOf(const QQuickItem& item) {
    return QSizeF(item.implicitWidth(), item.implicitHeight()).toSize();
}

QSize sizeOf(const QJsonObject& rect) {
    return {rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()};
}

} // namespace

// The window on a Wayland compositor (the test's headless sway, with-sway.sh) without a tray at start: sway would tile
// a normal window into a column of the workspace and cut it off, so a window of fixed size floats at its own size;
// a tray host that appears later (on the test's private session bus) gets the icon.
class MenuBarExtraSwayTest : public QObject {
    Q_OBJECT

    MenuBarExtraDoubles doubles_;

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            QSKIP("needs a Wayland compositor (run under tests/wayland/with-sway.sh)");
        FontRegistry::registerFonts(FontRegistry::bundledFontsDirectory());
    }

    // Beside a tiled window, the window floats at the size of its content, and follows its content when that
    // shrinks (after the sign-in) and grows again (after the log-out) once sway has configured the window at its
    // first size.
    void windowFloatsAtItsOwnSize() {
        FootWindow neighbour(QStringLiteral("neighbour"));
        QVERIFY(neighbour.waitUntilShown());
        const auto scene = doubles_.makeScene();
        QVERIFY(!scene->trayIcon());
        QTRY_VERIFY(scene->window() && scene->window()->isExposed());
        const QQuickItem* content = scene->window()->contentItem()->childItems().value(0);
        QVERIFY(content);

        const auto floatsAtContentSize = [&] {
            const std::optional<QJsonObject> node = swayWindowOf(QCoreApplication::applicationPid());
            const QSize contentSize = implicitSizeOf(*content);
            return node && node->value(QStringLiteral("type")).toString() == QLatin1String("floating_con") &&
                   sizeOf(node->value(QStringLiteral("window_rect")).toObject()) == contentSize &&
                   scene->window()->size() == contentSize;
        };
        QTRY_VERIFY_WITH_TIMEOUT(floatsAtContentSize(), 10000);
        // sway's configure of the floating window (its size, and the focus) has reached the window: a size that
        // changes from now on is the client's own, as after a sign-in typed into the window.
        QTRY_VERIFY_WITH_TIMEOUT(scene->window()->isActive(), 10000);
        const QSize signedOutSize = implicitSizeOf(*content);

        doubles_.account->setSignedIn(true);
        QTRY_VERIFY(implicitSizeOf(*content) != signedOutSize);
        QTRY_VERIFY_WITH_TIMEOUT(floatsAtContentSize(), 10000);

        // And back to the taller sign-in screen.
        doubles_.account->setSignedIn(false);
        QTRY_COMPARE(implicitSizeOf(*content), signedOutSize);
        QTRY_VERIFY_WITH_TIMEOUT(floatsAtContentSize(), 10000);
    }

    // A StatusNotifierItem host that appears while the program runs (GNOME's AppIndicator extension enabled after
    // the program started, as at a login where the two race) gets the icon; the host's click on the menu's "Open
    // Tarnwell" opens the window. Last: Qt keeps its answer about the host for the rest of the process.
    void statusNotifierHostAppearingLaterGetsTheIcon_data() {
        QTest::addColumn<bool>("watcherAtStart");

        QTest::newRow("a host registers with the watcher") << true;
        QTest::newRow("the watcher comes with its host") << false;
    }

    void statusNotifierHostAppearingLaterGetsTheIcon() {
        QFETCH(bool, watcherAtStart);
        FakeStatusNotifierWatcher watcher;
        if (watcherAtStart)
            QVERIFY(watcher.start(false));
        const auto scene = doubles_.makeScene();
        QTRY_VERIFY(scene->window() && scene->window()->isExposed());
        QVERIFY(!scene->trayIcon());
        scene->window()->close();

        if (watcherAtStart)
            watcher.registerHost();
        else
            QVERIFY(watcher.start(true));
        QTRY_VERIFY_WITH_TIMEOUT(scene->trayIcon() && scene->trayIcon()->isVisible(), 10000);
        QTRY_COMPARE_WITH_TIMEOUT(watcher.items().size(), 1, 10000);

        QTRY_VERIFY(!scene->window());
        QVERIFY(StatusNotifierHostCalls(watcher.items().constFirst()).clickMenuEntry(QStringLiteral("Open Tarnwell")));
        QTRY_VERIFY_WITH_TIMEOUT(scene->window() && scene->window()->isExposed(), 10000);
    }
};

QTEST_MAIN(MenuBarExtraSwayTest)
#include "tst_menubarextrasway.moc"
