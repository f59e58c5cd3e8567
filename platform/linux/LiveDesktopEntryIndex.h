#pragma once

#include "platform/linux/DesktopEntryIndex.h"

#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QTimer>

#include <functional>

namespace tarnwell {

// The desktop-entry index of the session, kept current while the program runs, so that an application installed
// after the start is named by its entry from its next switch on. The applications/ folders and their subfolders are
// watched through inotify (nothing is polled, nothing runs at rest); a folder that does not exist yet is found when it
// appears through the nearest folder above it that exists. Changes that come together (a package installs many
// files) are read as one, a second after the last, and the folders are read again on a worker thread, as reading
// every entry takes a while; until then the index before the change answers. Lives on one thread with an event loop.
class LiveDesktopEntryIndex final {
public:
    // Reads the folders on the calling thread. `changed`, when given, hears each new reading once it answers, so
    // that names given by the earlier one can be looked up again.
    explicit LiveDesktopEntryIndex(std::function<void()> changed = {});
    LiveDesktopEntryIndex(const LiveDesktopEntryIndex&) = delete;
    LiveDesktopEntryIndex& operator=(const LiveDesktopEntryIndex&) = delete;

    // The index as last read; valid until control returns to the event loop.
    const DesktopEntryIndex& current() const { return current_; }

private:
    void folderChanged(const QString& folder);
    void read();
    void watch();

    const QStringList applicationFolders_;
    const std::function<void()> changed_;
    DesktopEntryIndex current_;
    QFileSystemWatcher watcher_;
    QTimer settle_;
    QFutureWatcher<DesktopEntryIndex> reading_;
    // A change came while the folders were being read: read them once more when that is done.
    bool changedWhileReading_ = false;
};

} // namespace tarnwell
