#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace tarnwell::testing {

// Counts how often the threads of a running process left the processor from the moment the counters are opened: each
// wait for a timer, a socket or a lock, after which the thread woke, and each time it was preempted. Kernel
// performance counters: one per thread that runs at the opening, inherited by every thread those start, and kept
// when a thread ends, so threads that start or end in between are counted too (a thread started in the instant
// between listing the threads and opening its starter's counter is not). Opening needs root, or
// kernel.perf_event_paranoid at most 1. Any thread.
class ProcessCounters {
public:
    // None when the process is gone or the kernel does not let this user count it.
    static std::unique_ptr<ProcessCounters> open(qint64 pid);

    ProcessCounters(const ProcessCounters&) = delete;
    ProcessCounters& operator=(const ProcessCounters&) = delete;
    ~ProcessCounters();

    // The context switches since the opening; none when a counter cannot be read.
    std::optional<qint64> contextSwitches() const;

private:
    ProcessCounters() = default;

    // Descriptors of the counters, one per thread.
    std::vector<int> counters_;
};

} // namespace tarnwell::testing
