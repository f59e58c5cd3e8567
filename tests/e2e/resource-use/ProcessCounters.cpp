#include "tests/e2e/resource-use/ProcessCounters.h"

#include <QDir>

#include <linux/perf_event.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdint>

namespace tarnwell::testing {
namespace {

// A counter of the thread's context switches, and of the threads it starts from now on; -1 when refused.
int openCounter(qint64 thread) {
    perf_event_attr attributes{};
    attributes.type = PERF_TYPE_SOFTWARE;
    attributes.size = sizeof attributes;
    attributes.config = PERF_COUNT_SW_CONTEXT_SWITCHES;
    attributes.inherit = 1;
    return int(::syscall(SYS_perf_event_open, &attributes, pid_t(thread), -1, -1, PERF_FLAG_FD_CLOEXEC));
}

} // namespace

std::unique_ptr<ProcessCounters> ProcessCounters::open(qint64 pid) {
    std::unique_ptr<ProcessCounters> counters(new ProcessCounters);
    const QStringList threads =
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
    for (const QString& thread : threads) {
        const int counter = openCounter(thread.toLongLong());
        if (counter >= 0)
            counters->counters_.push_back(counter);
        // A thread that ended since the listing is no loss; a refusal of the main thread is.
        else if (thread.toLongLong() == pid)
            return nullptr;
    }
    return threads.isEmpty() ? nullptr : std::move(counters);
}

ProcessCounters::~ProcessCounters() {
    for (const int counter : counters_)
        ::close(counter);
}

std::optional<qint64> ProcessCounters::contextSwitches() const {
    // Each counter's value holds the threads its thread started, ended ones included.
    std::uint64_t total = 0;
    for (const int counter : counters_) {
        std::uint64_t value = 0;
        if (::read(counter, &value, sizeof value) != ssize_t(sizeof value))
            return std::nullopt;
        total += value;
    }
    return qint64(total);
}

} // namespace tarnwell::testing
