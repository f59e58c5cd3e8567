#include "ui/app/MenuBarWindowPlacement.h"

#include <QTest>

using namespace tarnwell;

// Where the menu-bar window opens, on a 1920x1080 screen whose panel takes the top 32 pixels (or the bottom 40).
class MenuBarWindowPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void opensByTheIconOrThePointer_data() {
        QTest::addColumn<QRect>("icon");
        QTest::addColumn<QRect>("available");
        QTest::addColumn<QPoint>("pointer");
        QTest::addColumn<QPoint>("position");

        const QRect belowTopPanel(0, 32, 1920, 1048);
        const QRect aboveBottomPanel(0, 0, 1920, 1040);
        const QPoint pointer(700, 500);
        // The window is 320x400; a gap of 4 pixels keeps it off the panel.
        QTest::newRow("centred under an icon in a top panel")
            << QRect(1000, 4, 24, 24) << belowTopPanel << pointer << QPoint(851, 32);
        // The icon sits inside the panel: the window stops at the panel's edge.
        QTest::newRow("above an icon in a bottom panel")
            << QRect(1000, 1048, 24, 24) << aboveBottomPanel << pointer << QPoint(851, 640);
        QTest::newRow("kept on screen at the right edge")
            << QRect(1890, 4, 24, 24) << belowTopPanel << pointer << QPoint(1600, 32);
        QTest::newRow("kept on screen at the left edge")
            << QRect(2, 4, 24, 24) << belowTopPanel << pointer << QPoint(0, 32);
        QTest::newRow("at the pointer without an icon geometry")
            << QRect() << belowTopPanel << pointer << QPoint(540, 505);
        QTest::newRow("second screen to the right")
            << QRect(2920, 4, 24, 24) << QRect(1920, 32, 1920, 1048) << pointer << QPoint(2771, 32);
    }
    void opensByTheIconOrThePointer() {
        QFETCH(QRect, icon);
        QFETCH(QRect, available);
        QFETCH(QPoint, pointer);
        QFETCH(QPoint, position);
        QCOMPARE(menuBarWindowPosition(icon, QSize(320, 400), available, pointer), position);
    }

    // A window larger than the screen shows its top-left part, where its banner and controls are.
    void largerThanTheScreenShowsItsTopLeft() {
        QCOMPARE(menuBarWindowPosition(QRect(100, 4, 24, 24), QSize(800, 900), QRect(0, 32, 640, 448), {}),
                 QPoint(0, 32));
    }
};

QTEST_APPLESS_MAIN(MenuBarWindowPlacementTest)
#include "tst_menubarwindowplacement.moc"
