/*
 * Checks that ScreenSaverEventSource, read through the event-source protocol, reports idle time
 * that grows while no input arrives and falls after xdotool sends pointer or keyboard input. It
 * also checks that the source answers zero when it was built without an X11 display. Each data row
 * is the argument list given to xdotool.
 */
#include "platform/x11/ScreenSaverEventSource.h"
#include "tests/platform/X11TestWindow.h"

#include <QRegularExpression>
#include <QTest>

using namespace tarnwell;
using tarnwell::testing::runXdotool;

namespace {

double idleSeconds(const EventSourceProtocol& source) {
    return source.secondsSinceLastEventType(EventSourceState::hidSystemState, anyInputEventType);
}

} // namespace

class TestScreenSaverEventSource : public QObject {
    Q_OBJECT

private slots:
    void idleTimeGrowsUntilInput_data() {
        QTest::addColumn<QStringList>("input");
        QTest::newRow("pointer") << QStringList{QStringLiteral("mousemove_relative"), QStringLiteral("9"),
                                                QStringLiteral("9")};
        QTest::newRow("keyboard") << QStringList{QStringLiteral("key"), QStringLiteral("shift")};
    }

    void idleTimeGrowsUntilInput() {
        QFETCH(QStringList, input);
        ScreenSaverEventSource source;
        const double start = idleSeconds(source);

        // Waits up to two seconds for at least 0.3 seconds more idleness, so there is clearly more
        // idle time to lose when the input comes.
        QTRY_VERIFY_WITH_TIMEOUT(idleSeconds(source) >= start + 0.3, 2000);
        const double idle = idleSeconds(source);
        QVERIFY(runXdotool(input));

        QTRY_VERIFY_WITH_TIMEOUT(idleSeconds(source) < idle, 2000);
    }

    void answersZeroWithoutDisplay() {
        const QByteArray display = qgetenv("DISPLAY");
        // DISPLAY is cleared only while the source is built and is restored before the query, so
        // the zero comes from the state the source found at construction.
        qunsetenv("DISPLAY");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^No X11 display")));
        ScreenSaverEventSource source;
        qputenv("DISPLAY", display);

        QCOMPARE(idleSeconds(source), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestScreenSaverEventSource)
#include "tst_screensavereventsource.moc"
