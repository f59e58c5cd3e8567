#include "platform/x11/XInputEventSource.h"
#include "tests/platform/PacedInput.h"
#include "tests/platform/X11TestWindow.h"
#include "tests/support/ManualClock.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

double idleSeconds(const EventSourceProtocol& source) {
    return source.secondsSinceLastEventType(EventSourceState::hidSystemState, anyInputEventType);
}

// The input, then a question to the server: xdotool exits only after the server has handled the input, so its raw
// events were sent before anything the test asks next.
QStringList inputThenRoundTrip(const char* command) {
    return (QString::fromLatin1(command) + QStringLiteral(" getmouselocation")).split(u' ');
}

} // namespace

// The idle time on a private X server; each test drives the source's clock by hand.
class TestXInputEventSource : public QObject {
    Q_OBJECT

private slots:
    // Runs first, before any input on this display, so nothing but the reset could move the count.
    void screenSaverResetIsNoInput() {
        ManualClock clock;
        XInputEventSource source(clock.clock());
        clock.advance(100);

        // What `xset s reset` and video players do to keep the screen on.
        const auto connection = X11Connection::open();
        xcb_force_screen_saver(connection->get(), XCB_SCREEN_SAVER_RESET);
        connection->sync();

        QCOMPARE(idleSeconds(source), 100.0);
    }

    void eachInputRestartsTheCount_data() {
        QTest::addColumn<QStringList>("input");
        QTest::newRow("pointer moves") << inputThenRoundTrip("mousemove_relative 5 5");
        QTest::newRow("key") << inputThenRoundTrip("key a");
        // The input monitor leaves these to the poll, so the poll must count them.
        QTest::newRow("modifier alone") << inputThenRoundTrip("key shift");
        QTest::newRow("click") << inputThenRoundTrip("click 1");
        QTest::newRow("wheel") << inputThenRoundTrip("click 5");
    }

    // The first input, and the same again once the source has answered and listens anew.
    void eachInputRestartsTheCount() {
        QFETCH(QStringList, input);
        ManualClock clock;
        XInputEventSource source(clock.clock());
        clock.advance(100);
        QCOMPARE(idleSeconds(source), 100.0);

        QVERIFY(runXdotool(input));
        QCOMPARE(idleSeconds(source), 0.0);
        clock.advance(42);
        QCOMPARE(idleSeconds(source), 42.0);

        QVERIFY(runXdotool(input));
        QCOMPARE(idleSeconds(source), 0.0);
    }

    // Once input is heard the source stops listening until the next question, so it cannot tell when the input
    // stopped: it may have gone on up to the question, and the count runs from there.
    void inputBeforeAQuestionCountsAsGoingOnUntilIt() {
        ManualClock clock;
        XInputEventSource source(clock.clock());
        QVERIFY(runXdotool(inputThenRoundTrip("mousemove_relative 5 5")));
        // The event loop reads the event as it comes, long before the question.
        QCoreApplication::processEvents();
        clock.advance(50);

        QCOMPARE(idleSeconds(source), 0.0);
        clock.advance(30);
        QCOMPARE(idleSeconds(source), 30.0);
    }

    // A gaming mouse sends a thousand events a second all day; between two questions the program wakes for the
    // first of them and the few the server sent before it stopped listening, however many follow.
    void pointerMotionWakesTheProgramAFewTimesBetweenQuestions() {
        ManualClock clock;
        XInputEventSource source(clock.clock());
        clock.advance(100);
        // Each step waits for the server, so the events reach this thread one by one, as a device's do.
        PacedInput motion(PacedInput::Kind::pointerMotion, 2000, std::chrono::microseconds(0));

        const std::optional<long> wakeUps = wakeUpsOfThisThreadWhile(motion);

        QVERIFY(wakeUps);
        QVERIFY2(fewWakeUpsFor(2000, *wakeUps), qPrintable(QStringLiteral("%1 wake-ups for 2000 events").arg(*wakeUps)));
        QCOMPARE(idleSeconds(source), 0.0);
    }

    void answersZeroWithoutDisplay() {
        const QByteArray display = qgetenv("DISPLAY");
        qunsetenv("DISPLAY");
        QTest::ignoreMessage(QtInfoMsg, QRegularExpression(QStringLiteral("^No X11 display")));
        ManualClock clock;
        XInputEventSource source(clock.clock());
        qputenv("DISPLAY", display);
        clock.advance(100);

        QCOMPARE(idleSeconds(source), 0.0);
    }
};

QTEST_GUILESS_MAIN(TestXInputEventSource)
#include "tst_xinputeventsource.moc"
