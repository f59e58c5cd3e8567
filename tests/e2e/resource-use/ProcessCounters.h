#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace tarnwell::testing {

// Counts what every thread of a running process does from the moment the counters are opened: how often its threads
// left the processor (each wait for a timer, a socket or a lock, after which it woke, and each time it was
// preempted), and their processor time. Kernel performance counters: one per thread that runs at the opening,
// inherited by every thread those start, and kept when a thread ends, so threads that start or end in between are
// counted too (a thread started in the instant between listing the threads and opening its starter's counter is
// not). Opening needs root, or kernel.perf_event_paranoid at most 1. Any thread.
class ProcessCounters {
public:
    struct Reading {
        qint64 contextSwitches = 0;
        double cpuSeconds = 0;
    };

    // None when the process is gone or the kernel does not let this user count it.
    static std::unique_ptr<ProcessCounters> open(qint64 pid);

    ProcessCounters(const ProcessCounters&) = delete;
    ProcessCounters& operator=(const ProcessCounters&) = delete;
    ~ProcessCounters();

    // The counts since the opening; none when a counter cannot be read.
    std::optional<Reading> read() const;

private:
    ProcessCounters() = default;

    // Descriptors of the counters, one of each kind per thread.
    std::vector<int> contextSwitches_;
    std::vector<int> taskClocks_;
};

} // namespace tarnwell::testing
