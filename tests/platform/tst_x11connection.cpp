#include "platform/x11/X11Connection.h"
#include "platform/x11/X11Workspace.h"
#include "platform/x11/XInputEventSource.h"
#include "platform/x11/XInputEventTracker.h"
#include "tests/platform/X11TestWindow.h"
#include "tests/support/ManualClock.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

QtMessageHandler forwardedHandler = nullptr;
int waylandLines = 0;

void countWaylandLines(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (message.startsWith(QLatin1String("Wayland session")))
        ++waylandLines;
    forwardedHandler(type, context, message);
}

// Sets an environment variable for its lifetime, as a Wayland session's environment has it.
class ScopedVariable {
public:
    ScopedVariable(const char* name, const QByteArray& value) : name_(name), old_(qgetenv(name)) {
        qputenv(name, value);
    }
    ~ScopedVariable() {
        if (old_.isNull())
            qunsetenv(name_);
        else
            qputenv(name_, old_);
    }

private:
    const char* name_;
    QByteArray old_;
};

} // namespace

// The X11 adapters started in a Wayland session whose Xwayland is the test's X server: an X11 program is active
// and its input reaches the server, yet the adapters must behave as without a display.
class TestX11Connection : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() {
        QTRY_VERIFY_WITH_TIMEOUT(X11TestWindow::windowManagerIsRunning(), 5000);
        forwardedHandler = qInstallMessageHandler(countWaylandLines);
    }
    void cleanupTestCase() { qInstallMessageHandler(forwardedHandler); }

    void adaptersStayUnusedInWaylandSession_data() {
        QTest::addColumn<QByteArray>("variable");
        QTest::addColumn<QByteArray>("value");
        QTest::newRow("session type") << QByteArray("XDG_SESSION_TYPE") << QByteArray("wayland");
        QTest::newRow("Wayland display") << QByteArray("WAYLAND_DISPLAY") << QByteArray("wayland-0");
    }

    void adaptersStayUnusedInWaylandSession() {
        QFETCH(QByteArray, variable);
        QFETCH(QByteArray, value);
        X11TestWindow::Properties xterm;
        xterm.instance = "xterm";
        xterm.windowClass = "XTerm";
        X11TestWindow window(xterm);
        QVERIFY(window.activate());
        ManualClock clock;

        std::optional<ScopedVariable> wayland(std::in_place, variable.constData(), value);
        NotificationCenter center;
        X11Workspace workspace(center);
        XInputEventSource source(clock.clock());
        XInputEventTracker tracker;
        wayland.reset();

        QCOMPARE(workspace.frontmostApplication(), std::nullopt);
        clock.advance(100);
        QCOMPARE(source.secondsSinceLastEventType(EventSourceState::hidSystemState, anyInputEventType), 0.0);
        QCOMPARE(tracker.addGlobalMonitorForEvents(EventMaskFlag::keyDown, [](EventMaskFlag) {}), std::nullopt);
    }

    // Every adapter of every row above was refused; the reason is given once.
    void waylandSessionIsLoggedOnce() { QCOMPARE(waylandLines, 1); }
};

QTEST_GUILESS_MAIN(TestX11Connection)
#include "tst_x11connection.moc"
