#pragma once

#include <QMap>
#include <QString>

#include <optional>

namespace tarnwell::testing {

// What the kernel counts of a running process, read from /proc: a reading at one moment, so that two of them give
// what the process used in between.
struct ProcessUsage {
    qint64 residentBytes = 0;
    // The part of it that is the process's own (heap, stacks); the rest is pages of shared libraries and files.
    qint64 anonymousBytes = 0;
    // Each live thread's name and the times it gave up the processor to wait (for a timer, a socket, a lock): each
    // is a wake-up that followed. ProcessCounters counts every thread's, the preemptions and ended threads too.
    struct Thread {
        QString name;
        qint64 voluntarySwitches = 0;
    };
    QMap<qint64, Thread> threads;

    // The wake-ups since the earlier reading, by thread name; a thread that ended in between is not counted.
    QMap<QString, qint64> wakeUpsSince(const ProcessUsage& earlier) const;

    // None once the process is gone.
    static std::optional<ProcessUsage> read(qint64 pid);
};

} // namespace tarnwell::testing
