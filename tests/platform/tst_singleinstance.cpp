#include "platform/instance/SingleInstance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QProcess>
#include <QSignalSpy>
#include <QSocketNotifier>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <optional>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

using namespace tarnwell;

namespace {

const QString applicationId = QStringLiteral("com.tarnwell.Tarnwell");

// The uid of an account that is not this process's, as another user of the machine.
constexpr uid_t otherUser = 65534;
// The uid a launch "as a user" runs under, when the test runs as root: neither root, who may remove anyone's file,
// nor the other user.
constexpr uid_t launchingUser = 4242;

// Started as `--launch <directory> <mode>`, this executable is another launch of the application: it claims the
// instance and prints "won" or "lost". A winner then either dies at once ("crash"), leaving its files behind as a
// crash would, or serves until its standard input closes, printing "activated" for each later launch it hears; a
// "q" on its standard input begins its quit ("quitting"). "serve-with-few-files" may hold no more than a few dozen
// file descriptors; "serve-as-user" runs as `launchingUser` in the folder it chooses itself (`directory` unused).
int launch(const QString& directory, const QString& mode) {
    const auto say = [](const char* line) {
        std::fputs(line, stdout);
        std::fflush(stdout);
    };
    if (mode == QLatin1String("serve-with-few-files")) {
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = 64;
        ::setrlimit(RLIMIT_NOFILE, &limit);
    }
    const bool asUser = mode == QLatin1String("serve-as-user");
    if (asUser && (::setgid(launchingUser) != 0 || ::setuid(launchingUser) != 0))
        return 2;
    const auto instance =
        asUser ? SingleInstance::claim(applicationId) : SingleInstance::claim(applicationId, directory);
    if (!instance) {
        say("lost\n");
        return 0;
    }
    say("won\n");
    if (mode == QLatin1String("crash"))
        ::kill(::getpid(), SIGKILL);
    QObject::connect(instance.get(), &SingleInstance::activationRequested, [&] { say("activated\n"); });
    QSocketNotifier input(STDIN_FILENO, QSocketNotifier::Read);
    QObject::connect(&input, &QSocketNotifier::activated, [&] {
        char byte;
        if (::read(STDIN_FILENO, &byte, 1) <= 0) {
            QCoreApplication::quit();
        } else if (byte == 'q') {
            instance->quitStarted();
            say("quitting\n");
        }
    });
    return QCoreApplication::exec();
}

// A launch in a process of its own; it runs this test executable.
class Launch final {
public:
    Launch(const QString& directory, const QString& mode,
           const QProcessEnvironment& environment = QProcessEnvironment::systemEnvironment()) {
        process_.setProcessEnvironment(environment);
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

// Connections held open to a local socket, as a client that floods it would hold them.
class Flood final {
public:
    // Opens up to `count` connections to `socketPath`; one that cannot be made (nothing listens) is left out.
    Flood(const QString& socketPath, int count) {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        const QByteArray name = QFile::encodeName(socketPath);
        std::strncpy(address.sun_path, name.constData(), sizeof(address.sun_path) - 1);
        for (int i = 0; i < count; ++i) {
            const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
            // A full backlog holds a connect until the server takes one; a stopped server fails it in seconds.
            const timeval timeout{10, 0};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &timeout, sizeof timeout);
            if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
                fds_.push_back(fd);
            else
                ::close(fd);
        }
    }
    ~Flood() {
        for (const int fd : fds_)
            ::close(fd);
    }
    Flood(const Flood&) = delete;
    Flood& operator=(const Flood&) = delete;

private:
    std::vector<int> fds_;
};

// Sets an environment variable for the life of this object, then puts back what was there.
class ScopedEnvironment final {
public:
    ScopedEnvironment(const char* name, const std::optional<QByteArray>& value)
        : name_(name), original_(qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt) {
        set(value);
    }
    ~ScopedEnvironment() { set(original_); }
    ScopedEnvironment(const ScopedEnvironment&) = delete;
    ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

private:
    void set(const std::optional<QByteArray>& value) {
        if (value)
            qputenv(name_, *value);
        else
            qunsetenv(name_);
    }

    const char* name_;
    std::optional<QByteArray> original_;
};

bool giveToOtherUser(const QString& path) {
    return ::lchown(QFile::encodeName(path).constData(), otherUser, otherUser) == 0;
}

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

    // The runtime folder when it is the user's alone, else a folder of the user's own in the temporary folder,
    // else none: then every launch runs.
    void keepsToAFolderOfItsOwn_data() {
        QTest::addColumn<QString>("runtimeFolder");
        QTest::addColumn<QString>("ownFolder");
        QTest::addColumn<QString>("chosen");
        // Folders: "private" (the user's, 0700), "open" (0755), "foreign" (another user's), "link" (to a private
        // folder), "missing", "unset" (the variable).
        QTest::newRow("runtime folder") << "private" << "missing" << "runtime";
        QTest::newRow("no runtime folder") << "unset" << "missing" << "own";
        QTest::newRow("runtime folder missing") << "missing" << "missing" << "own";
        QTest::newRow("runtime folder open to others") << "open" << "missing" << "own";
        QTest::newRow("runtime folder another user's") << "foreign" << "missing" << "own";
        QTest::newRow("own folder made earlier") << "unset" << "private" << "own";
        QTest::newRow("own folder another user's") << "unset" << "foreign" << "none";
        QTest::newRow("own folder open to others") << "unset" << "open" << "none";
        QTest::newRow("own folder a link") << "unset" << "link" << "none";
    }

    void keepsToAFolderOfItsOwn() {
        QFETCH(QString, runtimeFolder);
        QFETCH(QString, ownFolder);
        QFETCH(QString, chosen);
        const QString runtime = directory->filePath(QStringLiteral("runtime"));
        const QString temporary = directory->filePath(QStringLiteral("tmp"));
        const QString own = temporary + QStringLiteral("/com.tarnwell.Tarnwell-") + QString::number(::geteuid());
        QVERIFY(QDir().mkpath(temporary));
        const auto make = [&](const QString& folder, const QString& kind) {
            if (kind == QLatin1String("link")) {
                const QString target = directory->filePath(QStringLiteral("elsewhere"));
                return ::mkdir(QFile::encodeName(target).constData(), 0700) == 0 && QFile::link(target, folder);
            }
            if (kind == QLatin1String("missing") || kind == QLatin1String("unset"))
                return true;
            const mode_t mode = kind == QLatin1String("open") ? 0755 : 0700;
            return ::mkdir(QFile::encodeName(folder).constData(), mode) == 0 &&
                   ::chmod(QFile::encodeName(folder).constData(), mode) == 0 &&
                   (kind != QLatin1String("foreign") || giveToOtherUser(folder));
        };
        QVERIFY(make(runtime, runtimeFolder));
        QVERIFY(make(own, ownFolder));
        const ScopedEnvironment runtimeVariable("XDG_RUNTIME_DIR", runtimeFolder == QLatin1String("unset")
                                                                       ? std::nullopt
                                                                       : std::optional(QFile::encodeName(runtime)));
        const ScopedEnvironment temporaryVariable("TMPDIR", QFile::encodeName(temporary));

        const QString expected = chosen == QLatin1String("runtime") ? runtime
                                 : chosen == QLatin1String("own")   ? own
                                                                    : QString();
        QCOMPARE(SingleInstance::defaultDirectory(applicationId), expected);
        if (chosen == QLatin1String("own")) {
            struct stat status {};
            QCOMPARE(::lstat(QFile::encodeName(own).constData(), &status), 0);
            QVERIFY(S_ISDIR(status.st_mode));
            QCOMPARE(status.st_uid, ::geteuid());
            QCOMPARE(status.st_mode & 077, 0u);
        }
        // Two launches: the second shows the first's window, or, without a folder of the user's own, runs too.
        const auto first = SingleInstance::claim(applicationId);
        QVERIFY(first);
        QSignalSpy activations(first.get(), &SingleInstance::activationRequested);
        const auto second = SingleInstance::claim(applicationId);
        QCOMPARE(bool(second), chosen == QLatin1String("none"));
        if (!second)
            QVERIFY(activations.wait());
    }

    // Another user's file named like the lock in the shared temporary folder, which that user may write to but
    // this user may not remove.
    void aForeignFileInTheTemporaryFolderStopsNoLaunch() {
        if (::geteuid() != 0)
            QSKIP("making another user's file and launching as a third user needs root");
        const QString shared = directory->filePath(QStringLiteral("tmp"));
        QVERIFY(QDir().mkpath(shared));
        QCOMPARE(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
        QCOMPARE(::chmod(QFile::encodeName(path()).constData(), 0755), 0);
        const QString foreignLock = shared + QStringLiteral("/com.tarnwell.Tarnwell-") +
                                    QString::number(launchingUser) + QStringLiteral(".lock");
        QFile file(foreignLock);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write("12345678"), 8);
        file.close();
        QVERIFY(giveToOtherUser(foreignLock));
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("XDG_RUNTIME_DIR"));
        environment.insert(QStringLiteral("TMPDIR"), shared);

        Launch first(QString(), QStringLiteral("serve-as-user"), environment);
        QCOMPARE(first.nextLine(), QByteArray("won"));
        Launch second(QString(), QStringLiteral("serve-as-user"), environment);
        QCOMPARE(second.nextLine(), QByteArray("lost"));
        QCOMPARE(first.nextLine(), QByteArray("activated"));
        QVERIFY(first.quit());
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

    // However the socket file went, the instance listens again and later launches still reach it.
    void keepsListening_data() {
        QTest::addColumn<bool>("flood");
        QTest::newRow("a thousand idle connections") << true;
        QTest::newRow("socket file removed") << false;
    }

    void keepsListening() {
        QFETCH(bool, flood);
        Launch running(path(), QStringLiteral("serve-with-few-files"));
        QCOMPARE(running.nextLine(), QByteArray("won"));
        const QString socketPath = socketIn(path());
        QVERIFY(!socketPath.isEmpty());
        std::unique_ptr<Flood> connections;
        rlimit limit{};
        ::getrlimit(RLIMIT_NOFILE, &limit);
        limit.rlim_cur = std::max<rlim_t>(limit.rlim_cur, std::min<rlim_t>(limit.rlim_max, 1100));
        if (::setrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur < 1100)
            QSKIP("this process may not hold a thousand connections");
        if (flood)
            connections = std::make_unique<Flood>(socketPath, 1000);
        else
            QVERIFY(QFile::remove(socketPath));

        QTRY_COMPARE_WITH_TIMEOUT(socketIn(path()), socketPath, 10000);
        QVERIFY(!SingleInstance::claim(applicationId, path()));
        QCOMPARE(running.nextLine(), QByteArray("activated"));
        QVERIFY(running.quit());
    }

    // A launch while the instance is quitting waits for it to end and then runs in its place.
    void aLaunchDuringTheQuitRunsOnceTheInstanceHasEnded() {
        Launch quitting(path(), QStringLiteral("serve"));
        QCOMPARE(quitting.nextLine(), QByteArray("won"));
        quitting.process().write("q");
        QCOMPARE(quitting.nextLine(), QByteArray("quitting"));

        Launch relaunch(path(), QStringLiteral("serve"));
        // It says so once it has waited a second.
        QByteArray said;
        QTRY_VERIFY_WITH_TIMEOUT((said += relaunch.process().readAllStandardError()).contains("finish quitting"),
                                 20000);
        QVERIFY(quitting.quit());
        QCOMPARE(quitting.process().readAllStandardOutput(), QByteArray()); // it was never asked to show a window
        QCOMPARE(relaunch.nextLine(), QByteArray("won"));

        // The new instance hears launches as usual.
        QVERIFY(!SingleInstance::claim(applicationId, path()));
        QCOMPARE(relaunch.nextLine(), QByteArray("activated"));
        QVERIFY(relaunch.quit());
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
