#include "tests/e2e/resource-use/ProcessCounters.h"

#include <QDir>

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace tarnwell::testing {
namespace {

// A counter of the thread's context switches or its time on the processor (`config`), and of the threads it starts
// from now on; -1 when refused.
int openCounter(qint64 thread, std::uint64_t config) {
    perf_event_attr attributes{};
    attributes.type = PERF_TYPE_SOFTWARE;
    attributes.size = sizeof attributes;
    attributes.config = config;
    attributes.inherit = 1;
    return int(::syscall(SYS_perf_event_open, &attributes, pid_t(thread), -1, -1, PERF_FLAG_FD_CLOEXEC));
}

} // namespace

std::unique_ptr<ProcessCounters> ProcessCounters::open(qint64 pid) {
    std::unique_ptr<ProcessCounters> counters(new ProcessCounters);
    const QStringList threads =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        const int switches = openCounter(thread.toLongLong(), PERF_COUNT_SW_CONTEXT_SWITCHES);
        const int clock = openCounter(thread.toLongLong(), PERF_COUNT_SW_TASK_CLOCK);
        if (switches >= 0)
            counters->switchCounters_.push_back(switches);
        if (clock >= 0)
            counters->clockCounters_.push_back(clock);
        // A thread that ended since the listing is no loss; a refusal of the main thread is.
        if ((switches < 0 || clock < 0) && thread.toLongLong() == pid)
            return nullptr;
    }
    return threads.isEmpty() ? nullptr : std::move(counters);
}

ProcessCounters::~ProcessCounters() {
    for (const std::vector<int>* counters : {&switchCounters_, &clockCounters_})
        for (const int counter : *counters)
            ::close(counter);
}

std::optional<double> ProcessCounters::cpuSeconds() const {
    const std::optional<qint64> nanoseconds = total(clockCounters_);
    return nanoseconds ? std::optional(double(*nanoseconds) / 1e9) : std::nullopt;
}

std::optional<qint64> ProcessCounters::total(const std::vector<int>& counters) {
    std::uint64_t sum = 0;
    for (const int counter : counters) {
        std::uint64_t value = 0;
        if (::read(counter, &value, sizeof value) != ssize_t(sizeof value))
            return std::nullopt;
        sum += value;
    }
    return qint64(sum);
}

} // namespace tarnwell::testing
