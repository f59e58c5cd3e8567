#include "platform/instance/SingleInstance.h"

#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>

#include <unistd.h>

namespace tarnwell {

namespace {

// All a later launch ever says; anything else from a client is ignored.
const QByteArray activationMessage = QByteArrayLiteral("activate\n");
// A client that has not said it by then is dropped, so idle connections cannot pile up.
constexpr int clientDeadlineMs = 5000;
// The running instance is another process: connecting and writing get seconds, never a hang.
constexpr int socketTimeoutMs = 3000;
// An instance that has just taken the lock listens a moment later; a launch in that moment retries for about a second.
constexpr int connectAttempts = 10;
constexpr unsigned long connectRetryDelayMs = 100;

// Asks the instance listening at `socketPath` to show its window. Its answer is not awaited: whether or not it
// hears, this launch ends.
void requestActivation(const QString& socketPath) {
    QLocalSocket socket;
    for (int attempt = 0; attempt < connectAttempts; ++attempt) {
        socket.connectToServer(socketPath);
        if (socket.waitForConnected(socketTimeoutMs)) {
            socket.write(activationMessage);
            if (!socket.waitForBytesWritten(socketTimeoutMs))
                qInfo("The running instance was not told to show its window: %s", qPrintable(socket.errorString()));
            socket.disconnectFromServer();
            return;
        }
        const auto error = socket.error();
        if (error != QLocalSocket::ServerNotFoundError && error != QLocalSocket::ConnectionRefusedError)
            break;
        QThread::msleep(connectRetryDelayMs);
    }
    qInfo("The running instance was not told to show its window: %s", qPrintable(socket.errorString()));
}

} // namespace

QString SingleInstance::defaultDirectory() {
    // Without XDG_RUNTIME_DIR Qt would make up a folder of its own in /tmp and warn; the temporary folder itself is
    // the fallback instead.
    if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
        const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
        if (!runtime.isEmpty())
            return runtime;
    }
    return QDir::tempPath();
}

std::unique_ptr<SingleInstance> SingleInstance::claim(const QString& applicationId, const QString& directory) {
    // The user id keeps users apart in a shared temporary folder.
    const QString basePath = QDir(directory).filePath(applicationId + QLatin1Char('-') + QString::number(::getuid()));
    auto lock = std::make_unique<QLockFile>(basePath + QStringLiteral(".lock"));
    // Only an owner that is gone makes the lock stale, never its age: an instance runs for days. tryLock() takes such
    // a lock over by itself: the file names the owner's process, machine and boot, and the removal fails while any
    // process still holds the lock.
    lock->setStaleLockTime(0);
    if (lock->tryLock()) {
        std::unique_ptr<SingleInstance> instance(new SingleInstance(std::move(lock)));
        instance->listen(basePath + QStringLiteral(".socket"));
        return instance;
    }
    if (lock->error() == QLockFile::LockFailedError) {
        requestActivation(basePath + QStringLiteral(".socket"));
        return nullptr;
    }
    // A folder that takes no lock file lets no launch find out about the others; refusing every launch would leave
    // the user without the application and without a word.
    qWarning("No lock file can be made in %s: a second instance of the application is not prevented.",
             qPrintable(QDir::toNativeSeparators(directory)));
    return std::unique_ptr<SingleInstance>(new SingleInstance(nullptr));
}

SingleInstance::SingleInstance(std::unique_ptr<QLockFile> lock) : lock_(std::move(lock)) {}

SingleInstance::~SingleInstance() = default;

void SingleInstance::listen(const QString& socketPath) {
    server_ = std::make_unique<QLocalServer>();
    // Only the holder of the lock gets here, so a socket file already there was left by an instance that is gone.
    QLocalServer::removeServer(socketPath);
    server_->setSocketOptions(QLocalServer::UserAccessOption);
    if (!server_->listen(socketPath)) {
        qWarning("Later launches cannot reach this instance: %s", qPrintable(server_->errorString()));
        return;
    }
    connect(server_.get(), &QLocalServer::newConnection, this, &SingleInstance::acceptClients);
}

void SingleInstance::acceptClients() {
    // Clients are children of the server, so those still connected go with this instance.
    while (QLocalSocket* client = server_->nextPendingConnection()) {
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
