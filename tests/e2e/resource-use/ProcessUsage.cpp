/*
 * Reads a process's memory figures and each thread's voluntary switch count from /proc into one
 * snapshot. Subtracting an earlier snapshot, thread by thread, and summing by thread name gives
 * the wake-ups in between.
 */
#include "tests/e2e/resource-use/ProcessUsage.h"

#include <QDir>
#include <QFile>

namespace tarnwell::testing {

namespace {

QByteArray readFile(const QString& path) {
    QFile file(path);
    // An unreadable file gives an empty array, in which statusValue finds no line, so the caller
    // gets none.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The value of a "Name:\tvalue kB" line of a status file.
std::optional<qint64> statusValue(const QByteArray& status, const QByteArray& name) {
    for (const QByteArray& line : status.split('\n')) {
        if (!line.startsWith(name + ':'))
            continue;
        bool ok = false;
        // Example: "VmRSS:\t  1234 kB" leaves "1234 kB" after trimming, and its first word parses
        // to 1234.
        const qint64 value = line.mid(name.size() + 1).trimmed().split(' ').value(0).toLongLong(&ok);
        return ok ? std::optional(value) : std::nullopt;
    }
    return std::nullopt;
}

} // namespace

QMap<QString, qint64> ProcessUsage::wakeUpsSince(const ProcessUsage& earlier) const {
    QMap<QString, qint64> wakeUps;
    for (auto thread = threads.begin(); thread != threads.end(); ++thread)
        wakeUps[thread->name] += thread->voluntarySwitches - earlier.threads.value(thread.key()).voluntarySwitches;
    return wakeUps;
}

std::optional<ProcessUsage> ProcessUsage::read(qint64 pid) {
    const QString root = QStringLiteral("/proc/%1").arg(pid);
    const QByteArray status = readFile(root + QStringLiteral("/status"));
    const std::optional<qint64> resident = statusValue(status, "VmRSS");
    const std::optional<qint64> anonymous = statusValue(status, "RssAnon");
    if (!resident || !anonymous)
        return std::nullopt;

    ProcessUsage usage;
    // The kB of /proc status are 1024 bytes: 1234 kB gives 1,263,616 bytes.
    usage.residentBytes = *resident * 1024;
    usage.anonymousBytes = *anonymous * 1024;
    const QDir tasks(root + QStringLiteral("/task"));
    for (const QString& task : tasks.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString name = QString::fromUtf8(readFile(tasks.filePath(task + QStringLiteral("/comm"))).trimmed());
        const std::optional<qint64> switches =
            statusValue(readFile(tasks.filePath(task + QStringLiteral("/status"))), "voluntary_ctxt_switches");
        // A thread that ended after the listing has no readable status and is left out.
        if (switches)
            usage.threads.insert(task.toLongLong(), Thread{name, *switches});
    }
    return usage;
}

} // namespace tarnwell::testing
