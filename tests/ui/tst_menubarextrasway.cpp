#include "tests/ui/MenuBarExtraDoubles.h"
#include "tests/wayland/FootWindow.h"
#include "ui/theme/FontRegistry.h"

#include <QApplication>
#include <QJsonArray>
#include <QQuickWindow>
#include <QTest>
#include <QtQml/qqmlextensionplugin.h>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_MenuBarPlugin)

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

QSize sizeOf(const QJsonObject& rect) {
    return {rect.value(QStringLiteral("width")).toInt(), rect.value(QStringLiteral("height")).toInt()};
}

} // namespace

// The window on a tiling compositor (the test's headless sway, with-sway.sh), where there is no tray: sway would tile
// a normal window into a column of the workspace and cut it off; a window of fixed size floats at its own size.
class MenuBarExtraSwayTest : public QObject {
    Q_OBJECT

    MenuBarExtraDoubles doubles_;

private slots:
    void initTestCase() {
        if (QGuiApplication::platformName() != QLatin1String("wayland"))
            QSKIP("needs a Wayland compositor (run under tests/wayland/with-sway.sh)");
        FontRegistry::registerFonts(FontRegistry::bundledFontsDirectory());
    }

    // Beside a tiled window, the window floats at its full size, and keeps floating at its size when its content
    // shrinks (after the sign-in).
    void windowFloatsAtItsOwnSize() {
        FootWindow neighbour(QStringLiteral("neighbour"));
        QVERIFY(neighbour.waitUntilShown());
        const auto scene = doubles_.makeScene();
        QVERIFY(!scene->trayIcon());
        QTRY_VERIFY(scene->window() && scene->window()->isExposed());

        const auto floatsAtWindowSize = [&] {
            const std::optional<QJsonObject> node = swayWindowOf(QCoreApplication::applicationPid());
            return node && node->value(QStringLiteral("type")).toString() == QLatin1String("floating_con") &&
                   sizeOf(node->value(QStringLiteral("window_rect")).toObject()) == scene->window()->size();
        };
        QTRY_VERIFY_WITH_TIMEOUT(floatsAtWindowSize(), 10000);
        const int signedOutHeight = scene->window()->height();

        doubles_.account->setSignedIn(true);
        QTRY_VERIFY(scene->window()->height() != signedOutHeight);
        QTRY_VERIFY_WITH_TIMEOUT(floatsAtWindowSize(), 10000);
    }
};

QTEST_MAIN(MenuBarExtraSwayTest)
#include "tst_menubarextrasway.moc"
