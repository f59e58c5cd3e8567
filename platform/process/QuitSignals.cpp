#include "platform/process/QuitSignals.h"

#include <QPointer>
#include <QSocketNotifier>

#include <atomic>
#include <cerrno>
#include <sys/socket.h>
#include <unistd.h>

namespace tarnwell {

namespace {

// The write end for the handler, -1 while no instance exists; a lock-free atomic is safe to read in a handler.
std::atomic<int> signalWriteFd{-1};
static_assert(std::atomic<int>::is_always_lock_free);

// Runs in whatever thread the kernel chose, between any two instructions: only async-signal-safe calls. A full
// socket buffer drops the byte, which loses nothing, since enough quit requests are already waiting.
void writeSignalNumber(int signalNumber) {
    const int savedErrno = errno;
    const auto byte = static_cast<unsigned char>(signalNumber);
    [[maybe_unused]] const ssize_t written = ::write(signalWriteFd.load(), &byte, 1);
    errno = savedErrno;
}

bool installHandler(int signalNumber, struct sigaction* previous) {
    struct sigaction action {};
    action.sa_handler = writeSignalNumber;
    sigemptyset(&action.sa_mask);
    // System calls interrupted by the signal resume instead of failing with EINTR all over the application.
    action.sa_flags = SA_RESTART;
    return ::sigaction(signalNumber, &action, previous) == 0;
}

} // namespace

std::unique_ptr<QuitSignals> QuitSignals::install() {
    if (signalWriteFd.load() != -1) {
        qWarning("The quit signals are already handled by another QuitSignals.");
        return nullptr;
    }
    int fds[2];
    // Non-blocking, so that neither the handler nor the reader can ever hang on it; not inherited by children.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0, fds) != 0) {
        qWarning("No socket pair for the quit signals: %s", qPrintable(qt_error_string(errno)));
        return nullptr;
    }
    std::unique_ptr<QuitSignals> quitSignals(new QuitSignals(fds[0], fds[1]));
    signalWriteFd.store(fds[1]);
    for (std::size_t i = 0; i < std::size(handledSignals); ++i) {
        if (installHandler(handledSignals[i], &quitSignals->previousHandling_[i]))
            continue;
        qWarning("No handler for the quit signals: %s", qPrintable(qt_error_string(errno)));
        while (i-- > 0)
            ::sigaction(handledSignals[i], &quitSignals->previousHandling_[i], nullptr);
        return nullptr;
    }
    quitSignals->hasReplacedHandlers_ = true;
    return quitSignals;
}

QuitSignals::QuitSignals(int readFd, int writeFd)
    : readFd_(readFd), writeFd_(writeFd), notifier_(std::make_unique<QSocketNotifier>(readFd, QSocketNotifier::Read)) {
    connect(notifier_.get(), &QSocketNotifier::activated, this, &QuitSignals::readSignals);
}

QuitSignals::~QuitSignals() {
    if (hasReplacedHandlers_)
        for (std::size_t i = 0; i < std::size(handledSignals); ++i)
            ::sigaction(handledSignals[i], &previousHandling_[i], nullptr);
    signalWriteFd.store(-1);
    notifier_.reset();
    ::close(readFd_);
    ::close(writeFd_);
}

void QuitSignals::readSignals() {
    // A receiver may destroy this object, which closes the socket pair.
    const QPointer<QuitSignals> self(this);
    unsigned char numbers[64];
    for (;;) {
        const ssize_t count = ::read(readFd_, numbers, sizeof numbers);
        if (count <= 0)
            return;
        for (ssize_t i = 0; i < count; ++i) {
            emit quitRequested(numbers[i]);
            if (!self)
                return;
        }
    }
}

} // namespace tarnwell
