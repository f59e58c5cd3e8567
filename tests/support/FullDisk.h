#pragma once

#include <QString>
#include <QTemporaryDir>

// A small file system of its own (a tmpfs mounted over a fresh folder) for one test, which the test fills so that
// the next write to it fails for want of space. Mounting needs root; without it isMounted() is false and the test
// skips. Unmounted when it goes. Main thread.
class FullDisk final {
public:
    FullDisk();
    ~FullDisk();
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

    bool isMounted() const { return isMounted_; }
    // The mounted folder; files put there before fill() keep their contents.
    QString path() const { return folder_.path(); }
    QString filePath(const QString& name) const { return folder_.filePath(name); }
    // Takes every free byte (a file of its own), so that the next write anywhere on it fails; false when the disk
    // could not be filled.
    bool fill();

private:
    QTemporaryDir folder_;
    bool isMounted_ = false;
};
