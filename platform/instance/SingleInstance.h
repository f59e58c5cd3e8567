#pragma once

#include <QObject>
#include <QPointer>
#include <QString>

#include <deque>
#include <memory>

class QFileSystemWatcher;
class QLocalServer;
class QLocalSocket;
class QLockFile;

namespace tarnwell {

// The one running instance of the application in this user's session: a lock file decides which launch runs, and a
// local server beside it lets later launches ask that instance to show its window. Both live in a folder that only
// this user can write to. Main thread only, made after the QCoreApplication.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // A folder of this user's own: the runtime folder ($XDG_RUNTIME_DIR) when it is one (owned by the user, open to
    // no one else), else a folder named after the application and the user id in the temporary folder, made with
    // access for the user alone when it is missing. Empty when neither can be had: a folder of that name that is
    // another user's, a link, or open to others is never used.
    static QString defaultDirectory(const QString& applicationId);

    // Claims the instance in defaultDirectory(); without one, runs unguarded and logs why.
    static std::unique_ptr<SingleInstance> claim(const QString& applicationId);
    // Claims the instance. When another process of this user holds it, asks that process to show its window and
    // returns nullptr: the caller exits 0. While that process is quitting, waits for it to end (minutes at most)
    // and runs in its place. A lock left by a process that is gone is taken over. When no lock file can be made in
    // `directory` at all, runs unguarded (the returned instance hears no launches) and logs why.
    static std::unique_ptr<SingleInstance> claim(const QString& applicationId, const QString& directory);

    ~SingleInstance() override;

    // The application has begun to quit: from now on a later launch is not told to show a window that is about to
    // go, but waits for this process to end and then runs in its place. Stops hearing launches for good.
    void quitStarted();

signals:
    // Another launch asked this instance to show its window; once per launch.
    void activationRequested();

private:
    SingleInstance(std::unique_ptr<QLockFile> lock, QString socketPath);
    // An instance that runs without the check: it holds no lock and hears no launches.
    static std::unique_ptr<SingleInstance> unguarded();

    // Starts hearing later launches at the socket path, again whenever its socket file is gone (removed by hand, or
    // by Qt closing the server after a failed accept); without it (a path too long for a socket) this instance still
    // runs, and later launches end after waiting for it.
    void listen();
    // Takes each waiting connection and answers the activation message it sends with activationRequested().
    void acceptClients();
    // Listens again when the socket file is gone, unless quitting.
    void listenAgainIfGone();

    // Held for the life of the instance; null when running unguarded.
    std::unique_ptr<QLockFile> lock_;
    QString socketPath_;
    // Hears later launches; null when running unguarded or quitting. Declared after the lock so that it closes,
    // removing its socket file, while the lock is still held: released first, a new instance could listen there
    // and lose its socket file to this one's close.
    std::unique_ptr<QLocalServer> server_;
    // Tells when the socket file goes. Declared after the server so that the server's own removal of the file at
    // the end is not taken for a loss.
    std::unique_ptr<QFileSystemWatcher> socketWatch_;
    // The connections not yet answered, oldest first; a flood of them drops the oldest rather than letting them
    // take every file descriptor, which would make accepting fail and Qt close the server.
    std::deque<QPointer<QLocalSocket>> clients_;
    bool isQuitting_ = false;
};

} // namespace tarnwell
