#include "platform/linux/LiveDesktopEntryIndex.h"

#include <QFileInfo>
#include <QSet>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <chrono>
#include <utility>

namespace tarnwell {
namespace {

// The folder itself, or the nearest folder above it that exists: its change is the first step of the folder's
// creation.
QString nearestExisting(QString folder) {
    while (!QFileInfo(folder).isDir()) {
        const QString parent = QFileInfo(folder).path();
        if (parent == folder)
            return {};
        folder = parent;
    }
    return folder;
}

} // namespace

LiveDesktopEntryIndex::LiveDesktopEntryIndex(std::function<void()> changed)
    : applicationFolders_(DesktopEntryIndex::applicationFolders()), changed_(std::move(changed)),
      current_(applicationFolders_) {
    using namespace std::chrono_literals;
    settle_.setSingleShot(true);
    settle_.setInterval(1s);
    QObject::connect(&settle_, &QTimer::timeout, &settle_, [this] { read(); });
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, &watcher_,
                     [this](const QString& folder) { folderChanged(folder); });
    QObject::connect(&reading_, &QFutureWatcher<DesktopEntryIndex>::finished, &reading_, [this] {
        current_ = reading_.result();
        watch();
        if (changedWhileReading_) {
            changedWhileReading_ = false;
            read();
        }
        if (changed_)
            changed_();
    });
    watch();
}

void LiveDesktopEntryIndex::folderChanged(const QString& folder) {
    if (current_.foldersRead().contains(folder)) {
        settle_.start();
        return;
    }
    // A folder above a missing applications/ folder changed, most often for something else in it: only when an
    // applications/ folder is there now is there anything to read.
    watch();
    const bool appeared = std::ranges::any_of(applicationFolders_, [this](const QString& applications) {
        return QFileInfo(applications).isDir() && !current_.foldersRead().contains(applications);
    });
    if (appeared)
        settle_.start();
}

void LiveDesktopEntryIndex::read() {
    if (reading_.isRunning()) {
        changedWhileReading_ = true;
        return;
    }
    reading_.setFuture(QtConcurrent::run([folders = applicationFolders_] { return DesktopEntryIndex(folders); }));
}

// Watches the folders the index read, and for each applications/ folder it did not read the nearest that exists.
void LiveDesktopEntryIndex::watch() {
    QSet<QString> wanted(current_.foldersRead().begin(), current_.foldersRead().end());
    for (const QString& applications : applicationFolders_)
        if (!current_.foldersRead().contains(applications))
            if (const QString existing = nearestExisting(applications); !existing.isEmpty())
                wanted.insert(existing);
    const QStringList watchedList = watcher_.directories();
    const QSet<QString> watched(watchedList.begin(), watchedList.end());
    if (const QStringList gone = (watched - wanted).values(); !gone.isEmpty())
        watcher_.removePaths(gone);
    if (const QStringList added = (wanted - watched).values(); !added.isEmpty())
        watcher_.addPaths(added);
}

} // namespace tarnwell
