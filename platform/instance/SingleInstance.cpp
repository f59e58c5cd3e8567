#include "platform/instance/SingleInstance.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QTimer>

#include <algorithm>
#include <sys/stat.h>
#include <unistd.h>

namespace tarnwell {

namespace {

// All a later launch ever says; anything else from a client is ignored.
const QByteArray activationMessage = QByteArrayLiteral("activate\n");
// A client that has not said it by then is dropped, so idle connections cannot pile up.
constexpr int clientDeadlineMs = 5000;
// At most this many connections are held at once; beyond it the oldest is dropped. A launch says its message at
// once, so only a flood of idle connections ever reaches the bound.
constexpr std::size_t maxClients = 8;
// The running instance is another process: connecting and writing get seconds, never a hang.
constexpr int socketTimeoutMs = 3000;
// How long a launch waits for an instance that holds the lock but does not listen: one that has just taken the lock
// listens a moment later; one that is quitting ends once its final upload has been answered or has timed out.
constexpr qint64 waitForInstanceMs = 150000;
// Between two looks at the lock and the socket while waiting.
constexpr int lockRetryMs = 100;
// A launch that has waited this long says why it has not started yet.
constexpr qint64 waitNoticeMs = 1000;

// Whether `path` is a folder of this user's that no one else may enter. `followLink`: a link there counts as what it
// points to (the runtime folder the session names); elsewhere a link is refused, since anyone may make one in the
// temporary folder.
bool isPrivateFolder(const QString& path, bool followLink) {
    struct stat status {};
    const QByteArray name = QFile::encodeName(path);
    const int result = followLink ? ::stat(name.constData(), &status) : ::lstat(name.constData(), &status);
    return result == 0 && S_ISDIR(status.st_mode) && status.st_uid == ::geteuid() && (status.st_mode & 077) == 0;
}

enum class Activation {
    // The running instance got the message (or it waits in the socket for an instance that is stopped).
    told,
    // Nothing listens at the socket path: the instance is starting, or quitting.
    notListening,
    // Something else went wrong; this launch ends.
    failed,
};

// Asks the instance listening at `socketPath` to show its window. Its answer is not awaited.
Activation requestActivation(const QString& socketPath) {
    QLocalSocket socket;
    socket.connectToServer(socketPath);
    if (!socket.waitForConnected(socketTimeoutMs)) {
        const auto error = socket.error();
        if (error == QLocalSocket::ServerNotFoundError || error == QLocalSocket::ConnectionRefusedError)
            return Activation::notListening;
        qInfo("The running instance was not told to show its window: %s", qPrintable(socket.errorString()));
        return Activation::failed;
    }
    socket.write(activationMessage);
    if (!socket.waitForBytesWritten(socketTimeoutMs))
        qInfo("The running instance was not told to show its window: %s", qPrintable(socket.errorString()));
    socket.disconnectFromServer();
    return Activation::told;
}

} // namespace

QString SingleInstance::defaultDirectory(const QString& applicationId) {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && isPrivateFolder(runtime, true))
        return runtime;
    // A shared temporary folder lets any user make files there: the lock and the socket go into a folder of ours.
    const QString own =
        QDir(QDir::tempPath()).filePath(applicationId + QLatin1Char('-') + QString::number(::geteuid()));
    ::mkdir(QFile::encodeName(own).constData(), 0700); // an existing one is checked like a new one
    return isPrivateFolder(own, false) ? own : QString();
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const QString& applicationId) {
    const QString directory = defaultDirectory(applicationId);
    if (directory.isEmpty()) {
        // Refusing every launch would leave the user without the application and without a word.
        qWarning("No folder of this user's own can be had for the instance lock (the runtime folder is unusable and "
                 "the one in %s is another user's or open to others): a second instance of the application is not "
                 "prevented.",
                 qPrintable(QDir::toNativeSeparators(QDir::tempPath())));
        return unguarded();
    }
    return claim(applicationId, directory);
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const QString& applicationId, const QString& directory) {
    const QString basePath = QDir(directory).filePath(applicationId + QLatin1Char('-') + QString::number(::getuid()));
    const QString socketPath = basePath + QStringLiteral(".socket");
    auto lock = std::make_unique<QLockFile>(basePath + QStringLiteral(".lock"));
    // Only an owner that is gone makes the lock stale, never its age: an instance runs for days. tryLock() takes such
    // a lock over by itself: the file names the owner's process, machine and boot, and the removal fails while any
    // process still holds the lock.
    lock->setStaleLockTime(0);
    const auto run = [&] {
        std::unique_ptr<SingleInstance> instance(new SingleInstance(std::move(lock), socketPath));
        instance->listen();
        return instance;
    };
    if (lock->tryLock())
        return run();

    // Another process holds the lock: tell it to show its window, or, while it does not listen (it is starting, or
    // quitting), wait for the lock and run in its place once it is gone.
    const QDeadlineTimer deadline(waitForInstanceMs);
    bool hasSaidWhy = false;
    while (lock->error() == QLockFile::LockFailedError) {
        if (requestActivation(socketPath) != Activation::notListening)
            return nullptr;
        if (lock->tryLock(lockRetryMs))
            return run();
        if (deadline.hasExpired()) {
            qWarning("The running instance neither hears launches nor ends: this launch ends.");
            return nullptr;
        }
        if (!hasSaidWhy && waitForInstanceMs - deadline.remainingTime() >= waitNoticeMs) {
            qInfo("Waiting for the running instance to finish quitting...");
            hasSaidWhy = true;
        }
    }
    // A folder that takes no lock file lets no launch find out about the others; refusing every launch would leave
    // the user without the application and without a word.
    qWarning("No lock file can be made in %s: a second instance of the application is not prevented.",
             qPrintable(QDir::toNativeSeparators(directory)));
    return unguarded();
}

std::unique_ptr<SingleInstance> SingleInstance::unguarded() {
    return std::unique_ptr<SingleInstance>(new SingleInstance(nullptr, QString()));
}

SingleInstance::SingleInstance(std::unique_ptr<QLockFile> lock, QString socketPath)
    : lock_(std::move(lock)), socketPath_(std::move(socketPath)) {}

SingleInstance::~SingleInstance() = default;

void SingleInstance::quitStarted() {
    isQuitting_ = true;
    socketWatch_.reset();
    // Its socket file goes with it, so later launches find no one to tell and wait for the lock.
    server_.reset();
}

void SingleInstance::listen() {
    server_ = std::make_unique<QLocalServer>();
    // Only the holder of the lock gets here, so a socket file already there was left by an instance that is gone.
    QLocalServer::removeServer(socketPath_);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath_)) {
        qWarning("Later launches cannot reach this instance: %s", qPrintable(server_->errorString()));
        return;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptClients);
    if (!socketWatch_) {
        socketWatch_ = std::make_unique<QFileSystemWatcher>();
        connect(socketWatch_.get(), &QFileSystemWatcher::fileChanged, this, &SingleInstance::listenAgainIfGone);
    }
    socketWatch_->addPath(socketPath_);
}

void SingleInstance::listenAgainIfGone() {
    if (!isQuitting_ && !QFileInfo::exists(socketPath_))
        listen();
}

void SingleInstance::acceptClients() {
    // Clients are children of the server, so those still connected go with this instance.
    while (QLocalSocket* client = server_->nextPendingConnection()) {
        std::erase_if(clients_, [](const QPointer<QLocalSocket>& held) {
            return !held || held->state() == QLocalSocket::UnconnectedState;
        });
        clients_.emplace_back(client);
        if (clients_.size() > maxClients) {
            clients_.front()->abort();
            clients_.front()->deleteLater();
            clients_.pop_front();
        }
        const auto drop = [client] {
            client->abort();
            client->deleteLater();
        };
        // However much a client sends, no more than the message is ever buffered.
        client->setReadBufferSize(activationMessage.size());
        connect(client, &QLocalSocket::disconnected, client, &QObject::deleteLater);
        QTimer::singleShot(clientDeadlineMs, client, drop);
        connect(client, &QLocalSocket::readyRead, client, [this, client, drop, received = QByteArray()]() mutable {
            received += client->read(activationMessage.size() - received.size());
            if (received == activationMessage) {
                // Queued: a receiver may delete this instance, and with it the client that is still emitting.
                QMetaObject::invokeMethod(this, &SingleInstance::activationRequested, Qt::QueuedConnection);
                drop();
            } else if (!activationMessage.startsWith(received)) {
                drop();
            }
        });
    }
}

} // namespace tarnwell
