#pragma once

#include <QtGlobal>

#include <memory>
#include <optional>
#include <vector>

namespace tarnwell::testing {

// Counts how often the threads of a running process left the processor from the moment the counters are opened (each
// wait for a timer, a socket or a lock, after which the thread woke, and each time it was preempted) and how long
// they ran on it, to the nanosecond where /proc counts in hundredths of a second. Kernel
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
    std::optional<qint64> contextSwitches() const { return total(switchCounters_); }
    // The time on the processor since the opening; none when a counter cannot be read.
    std::optional<double> cpuSeconds() const;

private:
    ProcessCounters() = default;
    // The sum of the counters' values; each holds the threads its thread started, ended ones included.
    static std::optional<qint64> total(const std::vector<int>& counters);

    // Descriptors of the counters, one of each kind per thread.
    std::vector<int> switchCounters_;
    std::vector<int> clockCounters_;
};

} // namespace tarnwell::testing
