#pragma once

#include <QByteArray>
#include <QProcess>
#include <QSocketNotifier>
#include <QStringList>
#include <QTemporaryDir>

#include <functional>
#include <memory>

namespace tarnwell::testing {

// Debian's orca screen reader on the test's display and session bus, with speech, braille and sound off and its
// debug log on: with speech off it still writes each utterance into that log as a "SPEECH OUTPUT: '…'" line, which is
// what a user would have heard. Its settings live in a private folder and in memory, never in the user's.
//
// orca writes the log through a buffer that it flushes only at each line when the log is a terminal, and it does not
// flush at all when it is killed; so it gets a pseudo-terminal of its own as its output, which this object drains.
// Idle, orca ignores SIGTERM and SIGINT: it is ended with SIGKILL, also when the test crashes. Only one orca may run
// per user on the whole machine (it exits when it finds another), so a test that uses this runs alone.
// Test thread only.
class OrcaScreenReader {
public:
    OrcaScreenReader();
    ~OrcaScreenReader();
    OrcaScreenReader(const OrcaScreenReader&) = delete;
    OrcaScreenReader& operator=(const OrcaScreenReader&) = delete;

    static bool isInstalled();

    // Waits until orca listens to the accessibility bus: empty when it does, else why not (it exited, with its output,
    // or it did not get there within the patience).
    QString waitUntilListening();
    // Waits until orca has said something that `matches` (one utterance), from its utterance `from` on (0: its first);
    // false when it did not within the patience.
    bool waitForSpeech(const std::function<bool(const QString&)>& matches, qsizetype from = 0);

    // What orca has said so far, one utterance an entry, oldest first.
    QStringList speech() const;
    // Everything orca has logged so far.
    const QByteArray& log() const { return log_; }

private:
    void drain();

    QTemporaryDir settings_;
    QProcess process_;
    // The pseudo-terminal: the side the test reads, and the side orca writes to.
    int terminal_ = -1;
    int terminalEnd_ = -1;
    std::unique_ptr<QSocketNotifier> output_;
    QByteArray log_;
};

} // namespace tarnwell::testing
