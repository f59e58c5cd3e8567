#pragma once

#include <QObject>
#include <QString>

#include <memory>

class QLocalServer;
class QLockFile;

namespace tarnwell {

// The one running instance of the application in this user's session: a lock file decides which launch runs, and a
// local server beside it lets later launches ask that instance to show its window. Main thread only, made after the
// QCoreApplication.
class SingleInstance final : public QObject {
    Q_OBJECT

public:
    // The user's runtime folder ($XDG_RUNTIME_DIR), else the temporary folder; the names carry the user id either way.
    static QString defaultDirectory();

    // Claims the instance. When another process of this user holds it, asks that process to show its window and
    // returns nullptr: the caller exits 0. A lock left by a process that is gone is taken over. When no lock file
    // can be made in `directory` at all, runs unguarded (the returned instance hears no launches) and logs why.
    static std::unique_ptr<SingleInstance> claim(const QString& applicationId,
                                                 const QString& directory = defaultDirectory());

    ~SingleInstance() override;

signals:
    // Another launch asked this instance to show its window; once per launch.
    void activationRequested();

private:
    explicit SingleInstance(std::unique_ptr<QLockFile> lock);

    // Starts hearing later launches at `socketPath`; without it (a path too long for a socket) this instance still
    // runs, and later launches still end.
    void listen(const QString& socketPath);
    // Takes each waiting connection and answers the activation message it sends with activationRequested().
    void acceptClients();

    // Held for the life of the instance; null when running unguarded.
    std::unique_ptr<QLockFile> lock_;
    // Hears later launches; null when running unguarded. Declared after the lock so that it closes, removing its
    // socket file, while the lock is still held: released first, a new instance could listen there and lose its
    // socket file to this one's close.
    std::unique_ptr<QLocalServer> server_;
};

} // namespace tarnwell
