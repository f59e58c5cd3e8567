#include "platform/process/DisplayConnectionLoss.h"

#include <QAbstractEventDispatcher>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <glib.h>

#include <atomic>
#include <optional>
#include <thread>

using namespace tarnwell;

// Stands in for the Wayland plugin's connection object, which the event loop asks to read the display.
namespace QtWaylandClient {
class QWaylandDisplay : public QObject {
    Q_OBJECT

public:
    int reads = 0;

public slots:
    void flushRequests() { ++reads; }
};
} // namespace QtWaylandClient

namespace {

// Every message the handler found at install received.
QStringList printed;

void recordingHandler(QtMsgType, const QMessageLogContext&, const QString& message) {
    printed.append(message);
}

// A GLib source named as the xcb plugin names its event source, attached to the main context.
GSource* attachXcbEventSource() {
    static GSourceFuncs funcs{};
    GSource* const source = g_source_new(&funcs, sizeof(GSource));
    g_source_set_name(source, "[Qt] XcbEventSource");
    g_source_attach(source, g_main_context_default());
    return source;
}

} // namespace

class DisplayConnectionLossTest : public QObject {
    Q_OBJECT

private slots:
    void init() {
        printed.clear();
        qInstallMessageHandler(recordingHandler);
        loss_ = DisplayConnectionLoss::install([this](int exitCode) { endedWith_ = exitCode; });
        QVERIFY(loss_);
        endedWith_.reset();
    }

    void cleanup() {
        loss_.reset();
        qInstallMessageHandler(nullptr);
    }

    void oneTakeoverAtATime() { QVERIFY(!DisplayConnectionLoss::install()); }

    // The warning each platform plugin prints right before it ends the process: the display-less loop runs until
    // the application's exit, whose code ends the process; the warning is printed as before.
    void lastWordsOfAPluginEndTheProcessAfterTheLoop_data() {
        QTest::addColumn<QString>("warning");
        QTest::newRow("xcb event source")
            << QStringLiteral("The X11 connection broke (error 1). Did the X11 server die?");
        QTest::newRow("xcb Xlib handler") << QStringLiteral("The X11 connection broke: I/O error (code 1)");
        QTest::newRow("Wayland compositor gone")
            << QStringLiteral("The Wayland connection broke. Did the Wayland compositor die?");
        QTest::newRow("Wayland connection closed on an error")
            << QStringLiteral("The Wayland connection experienced a fatal error: Protocol error");
    }

    void lastWordsOfAPluginEndTheProcessAfterTheLoop() {
        QFETCH(const QString, warning);
        QSignalSpy lost(loss_.get(), &DisplayConnectionLoss::displayLost);
        // The quit runs in the loop: it ends the application once it is over.
        connect(loss_.get(), &DisplayConnectionLoss::displayLost, this,
                [] { QTimer::singleShot(0, [] { QCoreApplication::exit(3); }); });
        QTimer::singleShot(0, [&] { qWarning("%s", qPrintable(warning)); });
        QCoreApplication::exec();
        QCOMPARE(lost.size(), 1);
        QCOMPARE(endedWith_, 3);
        QVERIFY(loss_->hasLostDisplay());
        QCOMPARE(printed, QStringList{warning});
    }

    // Any other message passes, as does a plugin's text at another level.
    void otherMessagesOnlyPass_data() {
        QTest::addColumn<QtMsgType>("type");
        QTest::addColumn<QString>("message");
        QTest::newRow("another warning") << QtWarningMsg << QStringLiteral("The X11 connection is slow");
        QTest::newRow("the text as information") << QtInfoMsg << QStringLiteral("The X11 connection broke: I/O error");
        QTest::newRow("the text, not at the start")
            << QtWarningMsg << QStringLiteral("Note: The Wayland connection broke. Did the Wayland compositor die?");
    }

    void otherMessagesOnlyPass() {
        QFETCH(const QtMsgType, type);
        QFETCH(const QString, message);
        QSignalSpy lost(loss_.get(), &DisplayConnectionLoss::displayLost);
        if (type == QtInfoMsg)
            qInfo("%s", qPrintable(message));
        else
            qWarning("%s", qPrintable(message));
        QCoreApplication::processEvents();
        QCOMPARE(lost.size(), 0);
        QVERIFY(!loss_->hasLostDisplay());
        QVERIFY(!endedWith_);
        QCOMPARE(printed, QStringList{message});
    }

    // The Wayland plugin's frame-event thread finds the loss first: it never returns to its exit, and the main
    // thread takes over.
    void aPluginThreadIsHeldAndTheMainThreadTakesOver() {
        QSignalSpy lost(loss_.get(), &DisplayConnectionLoss::displayLost);
        connect(loss_.get(), &DisplayConnectionLoss::displayLost, this,
                [] { QTimer::singleShot(0, [] { QCoreApplication::exit(0); }); });
        static std::atomic<bool> returned{false};
        std::thread([] {
            qWarning("The Wayland connection broke. Did the Wayland compositor die?");
            returned = true;
        }).detach();
        QCoreApplication::exec();
        QCOMPARE(lost.size(), 1);
        QCOMPARE(endedWith_, 0);
        QVERIFY(!returned);
    }

    // Once the display has gone, the loop no longer calls into the plugins: neither the xcb event source nor the
    // Wayland display's reads, at every turn or queued, run again.
    void theDisplayIsCutOffBeforeTheLoopTurns() {
        GSource* const xcbEventSource = attachXcbEventSource();
        QtWaylandClient::QWaylandDisplay waylandDisplay;
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::aboutToBlock, &waylandDisplay,
                &QtWaylandClient::QWaylandDisplay::flushRequests);
        connect(QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, &waylandDisplay,
                &QtWaylandClient::QWaylandDisplay::flushRequests);
        connect(loss_.get(), &DisplayConnectionLoss::displayLost, this, [&] {
            waylandDisplay.reads = 0;
            // The plugin's event thread asked for a read that the loop has not yet delivered; the exit comes after.
            QMetaObject::invokeMethod(&waylandDisplay, &QtWaylandClient::QWaylandDisplay::flushRequests,
                                      Qt::QueuedConnection);
            QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
        });
        QTimer::singleShot(0, [] { qWarning("The X11 connection broke (error 1). Did the X11 server die?"); });
        QCoreApplication::exec();
        QCOMPARE(endedWith_, 0);
        QVERIFY(g_source_is_destroyed(xcbEventSource));
        g_source_unref(xcbEventSource);
        QCOMPARE(waylandDisplay.reads, 0);
    }

private:
    std::unique_ptr<DisplayConnectionLoss> loss_;
    std::optional<int> endedWith_;
};

QTEST_GUILESS_MAIN(DisplayConnectionLossTest)
#include "tst_displayconnectionloss.moc"
