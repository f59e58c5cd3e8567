#include "platform/instance/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>
#include <unistd.h>

using namespace tarnwell;

namespace {

const QString applicationId = QStringLiteral("com.tarnwell.Tarnwell");

// Started as `--launch <directory> <crash|serve>`, this executable is another launch of the application: it claims
// the instance and prints "won" or "lost". A winner then either dies at once, leaving its files behind as a crash
// would, or serves until its standard input closes, printing "activated" for each later launch it hears.
int launch(const QString& directory, const QString& mode) {
    const auto say = [](const char* line) {
        std::fputs(line, stdout);
        std::fflush(stdout);
    };
    const auto instance = SingleInstance::claim(applicationId, directory);
    if (!instance) {
        say("lost\n");
        return 0;
    }
    say("won\n");
    if (mode == QLatin1String("crash"))
        ::kill(::getpid(), SIGKILL);
    QObject::connect(instance.get(), &SingleInstance::activationRequested, [&] { say("activated\n"); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0)
            QCoreApplication::quit();
    });
    return QCoreApplication::exec();
}

// A launch in a process of its own; it runs this test executable.
class Launch final {
public:
    Launch(const QString& directory, const QString& mode) {
        process_.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--launch"), directory, mode});
    }

    ~Launch() {
        // A failed test must leave no serving launch behind.
        if (process_.state() != QProcess::NotRunning) {
            process_.kill();
            process_.waitForFinished();
        }
    }

    // The next line it prints, without the line end; empty when it printed none within seconds.
    QByteArray nextLine() {
        while (!process_.canReadLine()) {
            if (!process_.waitForReadyRead())
                return {};
        }
        return process_.readLine().trimmed();
    }

    // Waits for it to end; whether it ended by itself with status 0.
    bool finishedCleanly() {
        return process_.waitForFinished() && process_.exitStatus() == QProcess::NormalExit && process_.exitCode() == 0;
    }

    // Ends a serving winner the way a quitting application would, so that its destructors run.
    bool quit() {
        process_.closeWriteChannel();
        return finishedCleanly();
    }

    QProcess& process() { return process_; }

private:
    QProcess process_;
};

QStringList filesIn(const QString& directory) {
    return QDir(directory).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot);
}

// The instance's socket file in `directory`; empty when there is none.
QString socketIn(const QString& directory) {
    for (const QString& name : filesIn(directory)) {
        const QString path = QDir(directory).filePath(name);
        struct stat status {};
        if (::stat(QFile::encodeName(path).constData(), &status) == 0 && S_ISSOCK(status.st_mode))
            return path;
    }
    return {};
}

} // namespace

class SingleInstanceTest : public QObject {
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> directory;

    QString path() const { return directory->path(); }

private slots:
    void init() {
        directory = std::make_unique<QTemporaryDir>();
        QVERIFY(directory->isValid());
    }

    void livesInTheRuntimeFolder_data() {
        QTest::addColumn<bool>("hasRuntimeFolder");
        QTest::newRow("runtime folder") << true;
        QTest::newRow("no runtime folder") << false;
    }

    void livesInTheRuntimeFolder() {
        QFETCH(bool, hasRuntimeFolder);
        const QByteArray original = qgetenv("XDG_RUNTIME_DIR");
        const bool hadRuntimeFolder = qEnvironmentVariableIsSet("XDG_RUNTIME_DIR");
        const auto restore = qScopeGuard([&] {
            if (hadRuntimeFolder)
                qputenv("XDG_RUNTIME_DIR", original);
            else
                qunsetenv("XDG_RUNTIME_DIR");
        });
        if (hasRuntimeFolder)
            qputenv("XDG_RUNTIME_DIR", QFile::encodeName(path()));
        else
            qunsetenv("XDG_RUNTIME_DIR");
        QCOMPARE(SingleInstance::defaultDirectory(), hasRuntimeFolder ? path() : QDir::tempPath());
    }

    void laterLaunchesActivateTheFirst() {
        const auto first = SingleInstance::claim(applicationId, path());
        QVERIFY(first);
        QSignalSpy activations(first.get(), &SingleInstance::activationRequested);

        QVERIFY(!SingleInstance::claim(applicationId, path()));
        QVERIFY(activations.wait());
        QVERIFY(!SingleInstance::claim(applicationId, path()));
        QVERIFY(activations.wait());
        QCOMPARE(activations.count(), 2);

        // Only the user may reach the instance.
        struct stat status {};
        QCOMPARE(::stat(QFile::encodeName(socketIn(path())).constData(), &status), 0);
        QCOMPARE(status.st_mode & 077, 0u);
    }

    void applicationsWithOtherIdsRunSideBySide() {
        const auto tarnwell = SingleInstance::claim(applicationId, path());
        const auto beta = SingleInstance::claim(applicationId + QStringLiteral(".Beta"), path());
        QVERIFY(tarnwell);
        QVERIFY(beta);
    }

    void theNextLaunchWinsOnceTheInstanceIsGone() {
        auto first = SingleInstance::claim(applicationId, path());
        QVERIFY(first);
        first.reset();
        QCOMPARE(filesIn(path()), {});

        auto second = SingleInstance::claim(applicationId, path());
        QVERIFY(second);
        QSignalSpy activations(second.get(), &SingleInstance::activationRequested);
        QVERIFY(!SingleInstance::claim(applicationId, path()));
        QVERIFY(activations.wait());
    }

    void exactlyOneOfSimultaneousLaunchesWins() {
        std::vector<std::unique_ptr<Launch>> launches;
        for (int i = 0; i < 4; ++i)
            launches.push_back(std::make_unique<Launch>(path(), QStringLiteral("serve")));
        Launch* winner = nullptr;
        for (const auto& launch : launches) {
            const QByteArray outcome = launch->nextLine();
            if (outcome == "won") {
                QVERIFY2(!winner, "two launches won");
                winner = launch.get();
            } else {
                QCOMPARE(outcome, QByteArray("lost"));
                QVERIFY(launch->finishedCleanly());
            }
        }
        QVERIFY(winner);
        QVERIFY(winner->quit());
        QCOMPARE(filesIn(path()), {});
    }

    void aLaunchEndsWhenTheInstanceDoesNotAnswer() {
        Launch running(path(), QStringLiteral("serve"));
        QCOMPARE(running.nextLine(), QByteArray("won"));
        const auto pid = static_cast<pid_t>(running.process().processId());

        QCOMPARE(::kill(pid, SIGSTOP), 0);
        const bool claimed = bool(SingleInstance::claim(applicationId, path()));
        QCOMPARE(::kill(pid, SIGCONT), 0);
        QVERIFY(!claimed);
        // The request waited in the socket for the stopped instance.
        QCOMPARE(running.nextLine(), QByteArray("activated"));
        QVERIFY(running.quit());
    }

    void takesOverFromACrashedInstance() {
        {
            Launch crashing(path(), QStringLiteral("crash"));
            QCOMPARE(crashing.nextLine(), QByteArray("won"));
            QVERIFY(crashing.process().waitForFinished());
            QCOMPARE(crashing.process().exitStatus(), QProcess::CrashExit);
        }
        // It left its lock and its socket file behind.
        QCOMPARE(filesIn(path()).size(), 2);
        QVERIFY(!socketIn(path()).isEmpty());

        const auto instance = SingleInstance::claim(applicationId, path());
        QVERIFY(instance);
        QSignalSpy activations(instance.get(), &SingleInstance::activationRequested);
        QVERIFY(!SingleInstance::claim(applicationId, path()));
        QVERIFY(activations.wait());
    }

    void aReceiverMayDestroyTheInstance() {
        auto instance = SingleInstance::claim(applicationId, path());
        QVERIFY(instance);
        connect(instance.get(), &SingleInstance::activationRequested, this, [&] { instance.reset(); });
        QVERIFY(!SingleInstance::claim(applicationId, path()));
        QTRY_VERIFY(!instance);
        QCOMPARE(filesIn(path()), {});
    }

    void hearsNothingButTheActivationMessage_data() {
        QTest::addColumn<QList<QByteArray>>("writes");
        QTest::addColumn<int>("activations");
        QTest::newRow("message") << QList<QByteArray>{"activate\n"} << 1;
        QTest::newRow("message in pieces") << QList<QByteArray>{"acti", "vate\n"} << 1;
        QTest::newRow("message twice") << QList<QByteArray>{"activate\nactivate\n"} << 1;
        QTest::newRow("other line") << QList<QByteArray>{"hello\n"} << 0;
        QTest::newRow("message without its line end") << QList<QByteArray>{"activate activate\n"} << 0;
        QTest::newRow("endless line") << QList<QByteArray>{QByteArray(1 << 20, 'a')} << 0;
    }

    void hearsNothingButTheActivationMessage() {
        QFETCH(QList<QByteArray>, writes);
        QFETCH(int, activations);
        const auto instance = SingleInstance::claim(applicationId, path());
        QVERIFY(instance);
        QSignalSpy heard(instance.get(), &SingleInstance::activationRequested);

        QLocalSocket client;
        QSignalSpy closed(&client, &QLocalSocket::disconnected);
        client.connectToServer(socketIn(path()));
        QVERIFY(client.waitForConnected());
        for (const QByteArray& piece : writes) {
            client.write(piece);
            client.flush();
            // Lets the instance take the connection and read this piece before the next one comes.
            for (int turn = 0; turn < 10; ++turn)
                QCoreApplication::processEvents();
        }
        // The instance ends the connection once it has made up its mind, however much is still coming.
        QTRY_COMPARE(closed.count(), 1);
        // It decided before closing, so an activation is waiting among the posted events by now.
        QCoreApplication::sendPostedEvents();
        QCOMPARE(heard.count(), activations);
    }
};

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    if (argc == 4 && std::strcmp(argv[1], "--launch") == 0)
        return launch(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    SingleInstanceTest test;
    QTEST_SET_MAIN_SOURCE_PATH
    return QTest::qExec(&test, argc, argv);
}

#include "tst_singleinstance.moc"
