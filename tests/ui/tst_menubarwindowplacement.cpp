#include "ui/app/MenuBarWindowPlacement.h"

#include <QTest>

using namespace tarnwell;

// Where the menu-bar window (320x400) opens on a 1920x1080 screen whose panel takes the top 32 pixels or the bottom
// 40, by the icon where the tray reports its geometry, and otherwise by a point: where the host said the icon was
// activated, or the pointer.
class MenuBarWindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void opensAgainstThePanel_data() {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QPoint>("point");
        QTest::addColumn<QRect>("screen");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("position");

        const QRect screen(0, 0, 1920, 1080);
        const QRect belowTopPanel(0, 32, 1920, 1048);
        const QRect aboveBottomPanel(0, 0, 1920, 1040);
        const QRect betweenPanels(0, 32, 1920, 1008);
        const QPoint midScreen(960, 540);
        const QRect noIcon;

        // A gap of 4 pixels keeps the window off the icon; the icon sits inside the panel, so the window stops at
        // the panel's edge.
        QTest::newRow("centred under an icon in a top panel")
            << QRect(1000, 4, 24, 24) << midScreen << screen << belowTopPanel << QPoint(851, 32);
        QTest::newRow("above an icon in a bottom panel")
            << QRect(1000, 1048, 24, 24) << midScreen << screen << aboveBottomPanel << QPoint(851, 640);
        QTest::newRow("kept on screen at the right edge")
            << QRect(1890, 4, 24, 24) << midScreen << screen << belowTopPanel << QPoint(1600, 32);
        QTest::newRow("kept on screen at the left edge")
            << QRect(2, 4, 24, 24) << midScreen << screen << belowTopPanel << QPoint(0, 32);
        QTest::newRow("second screen to the right")
            << QRect(2920, 4, 24, 24) << midScreen << QRect(1920, 0, 1920, 1080) << QRect(1920, 32, 1920, 1048)
            << QPoint(2771, 32);

        // Without an icon geometry (a StatusNotifierItem host): where the host says the icon was clicked.
        QTest::newRow("activation in a bottom panel, as by its icon")
            << noIcon << QPoint(1011, 1059) << screen << aboveBottomPanel << QPoint(851, 640);
        QTest::newRow("activation in a top panel, as by its icon")
            << noIcon << QPoint(1011, 16) << screen << belowTopPanel << QPoint(851, 32);
        QTest::newRow("activation at the right end of a bottom panel")
            << noIcon << QPoint(1900, 1060) << screen << aboveBottomPanel << QPoint(1600, 640);
        // A point off the panel (a menu item above it, the pointer anywhere) still puts the window against the panel.
        QTest::newRow("pointer on a menu item above a bottom panel")
            << noIcon << QPoint(741, 967) << screen << aboveBottomPanel << QPoint(581, 640);
        QTest::newRow("pointer mid-screen with a bottom panel")
            << noIcon << midScreen << screen << aboveBottomPanel << QPoint(800, 640);
        QTest::newRow("pointer mid-screen with a top panel")
            << noIcon << midScreen << screen << belowTopPanel << QPoint(800, 32);
        QTest::newRow("pointer high on the screen with a bottom panel")
            << noIcon << QPoint(960, 50) << screen << aboveBottomPanel << QPoint(800, 640);
        QTest::newRow("pointer mid-screen on a second screen with a bottom panel")
            << noIcon << QPoint(2880, 540) << QRect(1920, 0, 1920, 1080) << QRect(1920, 0, 1920, 1040)
            << QPoint(2720, 640);
        // No single top or bottom panel tells the side: the window opens from the point towards the middle.
        QTest::newRow("no panel reserves an edge: above a low point")
            << noIcon << QPoint(1500, 1070) << screen << screen << QPoint(1340, 666);
        QTest::newRow("no panel reserves an edge: below a high point")
            << noIcon << QPoint(1500, 10) << screen << screen << QPoint(1340, 15);
        QTest::newRow("panels at top and bottom: by the point's half")
            << noIcon << QPoint(960, 1060) << screen << betweenPanels << QPoint(800, 640);
    }

    void opensAgainstThePanel() {
        QFETCH(QRect, icon);
        QFETCH(QPoint, point);
        QFETCH(QRect, screen);
        QFETCH(QRect, available);
        QFETCH(QPoint, position);
        QCOMPARE(menuBarWindowPosition({icon, point, screen, available}, QSize(320, 400)), position);
    }

    // A window larger than the screen shows its top-left part, where its banner and controls are.
    void largerThanTheScreenShowsItsTopLeft_data() {
        QTest::addColumn<QRect>("icon");

        QTest::newRow("by the icon") << QRect(100, 4, 24, 24);
        QTest::newRow("by a point") << QRect();
    }

    void largerThanTheScreenShowsItsTopLeft() {
        QFETCH(QRect, icon);
        QCOMPARE(menuBarWindowPosition({icon, QPoint(100, 400), QRect(0, 0, 640, 480), QRect(0, 32, 640, 448)},
                                       QSize(800, 900)),
                 QPoint(0, 32));
    }
};

QTEST_APPLESS_MAIN(MenuBarWindowPlacementTest)
#include "tst_menubarwindowplacement.moc"
