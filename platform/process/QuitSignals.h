#pragma once

#include <QObject>

#include <csignal>
#include <iterator>
#include <memory>

class QSocketNotifier;

namespace tarnwell {

// SIGTERM, SIGINT and SIGHUP (the session ending, Ctrl+C in a terminal, the terminal closed) as a Qt signal on the
// main thread, so that the application quits through its event loop instead of dying in the middle of its work. The
// handler only writes the signal's number into a socket pair that the event loop reads. Nothing is blocked with
// sigprocmask: children started later would inherit the mask. One per process; made and destroyed on the main thread.
class QuitSignals final : public QObject {
    Q_OBJECT

public:
    // Installs the handlers; nullptr while another instance exists or when the socket pair or a handler cannot be
    // set up (then the signals keep their previous handling).
    static std::unique_ptr<QuitSignals> install();

    // Puts back the handlers found at install and closes the socket pair.
    ~QuitSignals() override;

signals:
    // Once per signal delivered; signals delivered close together may arrive in one event-loop turn.
    void quitRequested(int signalNumber);

private:
    QuitSignals(int readFd, int writeFd);

    // Emits quitRequested() for each signal number waiting in the socket pair.
    void readSignals();

    // The socket pair: the handler writes into writeFd_, the event loop reads readFd_.
    int readFd_;
    int writeFd_;
    // Wakes the event loop when a handler has written.
    std::unique_ptr<QSocketNotifier> notifier_;
    // Whether the handlers below are ours to put back: false when install failed half-way.
    bool hasReplacedHandlers_ = false;
    // The signals handled, and their handling before install, put back on destruction.
    static constexpr int handledSignals[] = {SIGTERM, SIGINT, SIGHUP};
    struct sigaction previousHandling_[std::size(handledSignals)]{};
};

} // namespace tarnwell
