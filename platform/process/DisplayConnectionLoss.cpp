#include "platform/process/DisplayConnectionLoss.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QThread>

#include <glib.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace tarnwell {

namespace {

std::atomic<DisplayConnectionLoss*> installed{nullptr};
// The handler found at install, which still prints every message; read by whatever thread logs.
std::atomic<QtMessageHandler> previousHandler{nullptr};

// What Qt 6.4's platform plugins print right before they end the process over a lost display connection.
constexpr const char* lastWords[] = {
    "The X11 connection broke",                         // xcb: its event source, and its Xlib I/O error handler
    "The Wayland connection broke",                     // Wayland: the compositor went away
    "The Wayland connection experienced a fatal error", // Wayland: the compositor closed the connection on an error
};

// The GLib source through which the xcb plugin's events reach the main thread (its glib event dispatcher).
constexpr char xcbEventSourceName[] = "[Qt] XcbEventSource";
// The Wayland plugin's connection object, which the event loop asks to read the display at every turn.
constexpr char waylandDisplayClass[] = "QtWaylandClient::QWaylandDisplay";

void removeXcbEventSource() {
    GMainContext* const context = g_main_context_default();
    // GLib numbers a context's sources in the order they are attached: one attached now has the highest number.
    GSource* const probe = g_idle_source_new();
    const guint last = g_source_attach(probe, context);
    g_source_destroy(probe);
    g_source_unref(probe);
    for (guint id = 1; id < last; ++id) {
        GSource* const source = g_main_context_find_source_by_id(context, id);
        if (source && qstrcmp(g_source_get_name(source), xcbEventSourceName) == 0)
            g_source_destroy(source);
    }
}

} // namespace

std::unique_ptr<DisplayConnectionLoss> DisplayConnectionLoss::install(ProcessEnd endProcess) {
    std::unique_ptr<DisplayConnectionLoss> loss(new DisplayConnectionLoss(std::move(endProcess)));
    DisplayConnectionLoss* expected = nullptr;
    if (!installed.compare_exchange_strong(expected, loss.get())) {
        qWarning("The display's loss is already taken over by another DisplayConnectionLoss.");
        return nullptr;
    }
    previousHandler.store(qInstallMessageHandler(&DisplayConnectionLoss::handleMessage));
    QCoreApplication::instance()->installEventFilter(loss.get());
    return loss;
}

DisplayConnectionLoss::DisplayConnectionLoss(ProcessEnd endProcess) : endProcess_(std::move(endProcess)) {}

DisplayConnectionLoss::~DisplayConnectionLoss() {
    if (installed.load() != this)
        return;
    qInstallMessageHandler(previousHandler.exchange(nullptr));
    installed.store(nullptr);
}

void DisplayConnectionLoss::exitProcess(int exitCode) {
    std::exit(exitCode);
}

bool DisplayConnectionLoss::isDisplayLossWarning(QtMsgType type, const QString& message) {
    if (type != QtWarningMsg)
        return false;
    for (const char* words : lastWords)
        if (message.startsWith(QLatin1String(words)))
            return true;
    return false;
}

void DisplayConnectionLoss::handleMessage(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    DisplayConnectionLoss* const loss = installed.load();
    const QtMessageHandler previous = previousHandler.load();
    // Between the install's two steps, or during the removal: printed as Qt's own handler would.
    if (!loss || !previous) {
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
        return;
    }
    previous(type, context, message);
    if (!isDisplayLossWarning(type, message))
        return;
    if (QThread::currentThread() == loss->thread())
        return loss->takeOver();
    // A thread of the plugin's: it must never reach its exit, and it has nothing left to do.
    QMetaObject::invokeMethod(loss, &DisplayConnectionLoss::takeOver, Qt::QueuedConnection);
    for (;;)
        ::pause();
}

void DisplayConnectionLoss::takeOver() {
    // Told again from another thread of the plugin's: the first takeover runs.
    if (hasLostDisplay_)
        return;
    hasLostDisplay_ = true;
    cutOffDisplay();
    emit displayLost();
    // Turned from inside the plugin's call on the main thread, which must never return to it. A loop that ends at
    // once (-1) found the application's exit already asked for.
    QEventLoop withoutDisplay;
    const int exitCode = withoutDisplay.exec();
    endProcess_(exitCode == -1 ? 0 : exitCode);
}

void DisplayConnectionLoss::cutOffDisplay() {
    // xcb: the plugin's event source would find the broken connection and exit. With the plain Unix dispatcher
    // (QT_NO_GLIB set) the plugin reads its events in the dispatcher itself, which cannot be cut off.
    removeXcbEventSource();
    // Wayland: every turn of the event loop asks the plugin's display to read the connection. Every other reader
    // before the loop sleeps goes with it, all of them readers of a display that has gone.
    QAbstractEventDispatcher* const dispatcher = QAbstractEventDispatcher::instance(thread());
    QObject::disconnect(dispatcher, &QAbstractEventDispatcher::aboutToBlock, nullptr, nullptr);
    QObject::disconnect(dispatcher, &QAbstractEventDispatcher::awake, nullptr, nullptr);
}

bool DisplayConnectionLoss::eventFilter(QObject* watched, QEvent* event) {
    // Wayland: the plugin's event thread asks the display, queued, to read what it received; once the display is
    // gone, that read would end the process.
    if (hasLostDisplay_ && event->type() == QEvent::MetaCall &&
        qstrcmp(watched->metaObject()->className(), waylandDisplayClass) == 0)
        return true;
    return QObject::eventFilter(watched, event);
}

} // namespace tarnwell
