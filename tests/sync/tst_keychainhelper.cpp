#include "platform/keychain/KeychainHelper.h"
#include "tests/support/TestConfiguration.h"

#include <QCoroTask>
#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QElapsedTimer>
#include <QScopeGuard>
#include <QTemporaryFile>
#include <QTest>
#include <QThread>
#include <QTimer>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <unistd.h>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QString accessItem = QLatin1String(KeychainHelperProtocol::accessTokenItemName);
const QString refreshItem = QLatin1String(KeychainHelperProtocol::refreshTokenItemName);

const QString secretService = QStringLiteral("org.freedesktop.secrets");
const QString defaultCollection = QStringLiteral("/org/freedesktop/secrets/aliases/default");

QDBusMessage lockDefaultCollection() {
    QDBusMessage lock =
        QDBusMessage::createMethodCall(secretService, QStringLiteral("/org/freedesktop/secrets"),
                                       QStringLiteral("org.freedesktop.Secret.Service"), QStringLiteral("Lock"));
    lock << QVariant::fromValue(QList<QDBusObjectPath>{QDBusObjectPath(defaultCollection)});
    return lock;
}

// The keyring's prompter, through which gnome-keyring shows its password dialogs: a user who refuses every prompt,
// counted. It answers on a thread of its own, because a keychain call that waits on a prompt holds the main thread.
class RefusingPrompter : public QObject, protected QDBusContext {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.gnome.keyring.internal.Prompter")

public:
    std::atomic<int> begun = 0;

public slots:
    void BeginPrompting(const QDBusObjectPath&) {
        ++begun;
        sendErrorReply(QDBusError::AccessDenied, QStringLiteral("The user refused"));
    }
};

// What this process prints on standard output from its making until text() is read.
class CapturedOutput final {
public:
    CapturedOutput() {
        if (!file_.open())
            qFatal("no temporary file for the output");
        std::fflush(stdout);
        saved_ = ::dup(STDOUT_FILENO);
        ::dup2(file_.handle(), STDOUT_FILENO);
    }
    ~CapturedOutput() { restore(); }
    CapturedOutput(const CapturedOutput&) = delete;
    CapturedOutput& operator=(const CapturedOutput&) = delete;

    QByteArray text() {
        restore();
        file_.seek(0);
        return file_.readAll();
    }

private:
    void restore() {
        if (saved_ < 0)
            return;
        std::fflush(stdout);
        ::dup2(saved_, STDOUT_FILENO);
        ::close(saved_);
        saved_ = -1;
    }

    QTemporaryFile file_;
    int saved_ = -1;
};

// One failed save printed: the line "Could not save Keychain data" word for word, then the reason and what it means
// for the user on a line of its own.
void checkSaveFailure(const QByteArray& printed, const QByteArray& reason) {
    const QList<QByteArray> lines = printed.split('\n');
    QCOMPARE(lines.size(), 3);
    QCOMPARE(lines.at(0), QByteArray("Could not save Keychain data"));
    QVERIFY2(lines.at(1).startsWith("Reason: " + reason + ". "), lines.at(1).constData());
    QVERIFY2(lines.at(1).contains("sign-in lasts until Tarnwell quits"), lines.at(1).constData());
    QCOMPARE(lines.at(2), QByteArray());
}

} // namespace

// The keychain on a real Secret Service, started for this test by tests/run-with-keyring.sh.
class TestKeychainHelper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void accountCarriesEnvironment();
    void savesReplacesAndDeletes();
    void keepsBytesAsGiven();
    void itemsOfAnotherEnvironmentAreInvisible();
    void aSecretServiceThatDoesNotAnswerHoldsNoCaller();
    // Last: they lock the keyring, then remove it.
    void unavailableKeyringNeverPrompts_data();
    void unavailableKeyringNeverPrompts();

private:
    // What the Secret Service holds for the item of this environment's account, as a later run would find it, once
    // the calls made so far have reached it.
    std::optional<QByteArray> stored(const QString& item) {
        QCoro::waitFor(keychain_.load());
        KeychainHelper laterRun(*configuration_);
        QCoro::waitFor(laterRun.load());
        return laterRun.readData(item, laterRun.accountName());
    }

    QThread prompterThread_;
    RefusingPrompter prompter_;
    std::unique_ptr<Configuration> configuration_ =
        testConfiguration(QStringLiteral("https://tarnwell.test"), QStringLiteral("Staging"));
    KeychainHelper keychain_{*configuration_};
};

void TestKeychainHelper::initTestCase() {
    if (!qEnvironmentVariableIsSet("TARNWELL_PRIVATE_KEYRING"))
        QSKIP("Runs only through tests/run-with-keyring.sh, which provides a throwaway keyring");
    QDBusConnection bus = QDBusConnection::connectToBus(QDBusConnection::SessionBus, QStringLiteral("prompter"));
    prompter_.moveToThread(&prompterThread_);
    prompterThread_.start();
    QVERIFY(
        bus.registerObject(QStringLiteral("/org/gnome/keyring/Prompter"), &prompter_, QDBusConnection::ExportAllSlots));
    QVERIFY(bus.registerService(QStringLiteral("org.gnome.keyring.SystemPrompter")));
}

void TestKeychainHelper::cleanupTestCase() {
    QDBusConnection::disconnectFromBus(QStringLiteral("prompter"));
    prompterThread_.quit();
    prompterThread_.wait();
}

void TestKeychainHelper::cleanup() {
    keychain_.deleteItem(accessItem, keychain_.accountName());
    keychain_.deleteItem(refreshItem, keychain_.accountName());
    QCoro::waitFor(keychain_.load());
}

void TestKeychainHelper::accountCarriesEnvironment() {
    QCOMPARE(keychain_.accountName(), QStringLiteral("pellimo-Staging"));
}

void TestKeychainHelper::savesReplacesAndDeletes() {
    const QString account = keychain_.accountName();
    QCOMPARE(stored(accessItem), std::nullopt);

    keychain_.save("first", accessItem, account);
    keychain_.save("refresh", refreshItem, account);
    keychain_.save("second", accessItem, account);
    QCOMPARE(keychain_.readData(accessItem, account), QByteArray("second"));
    QCOMPARE(stored(accessItem), QByteArray("second"));
    QCOMPARE(stored(refreshItem), QByteArray("refresh"));

    keychain_.deleteItem(accessItem, account);
    keychain_.deleteItem(accessItem, account);
    QCOMPARE(keychain_.readData(accessItem, account), std::nullopt);
    QCOMPARE(stored(accessItem), std::nullopt);
    QCOMPARE(stored(refreshItem), QByteArray("refresh"));
}

void TestKeychainHelper::keepsBytesAsGiven() {
    const QByteArray bytes("tok\xc3\xa9n\0with nul", 15);

    keychain_.save(bytes, accessItem, keychain_.accountName());

    QCOMPARE(stored(accessItem), bytes);
}

void TestKeychainHelper::itemsOfAnotherEnvironmentAreInvisible() {
    const std::unique_ptr<Configuration> production =
        testConfiguration(QStringLiteral("https://tarnwell.test"), QStringLiteral("Production"));
    keychain_.save("staging token", accessItem, keychain_.accountName());
    QCOMPARE(stored(accessItem), QByteArray("staging token"));

    KeychainHelper other(*production);
    QCoro::waitFor(other.load());
    QCOMPARE(other.readData(accessItem, other.accountName()), std::nullopt);
}

// A keyring daemon that is stopped answers nothing: each call fails at the keychain's time-out, and meanwhile the
// caller's thread goes on with its events.
void TestKeychainHelper::aSecretServiceThatDoesNotAnswerHoldsNoCaller() {
    const QString account = keychain_.accountName();
    // The daemon takes its bus name a moment after it has started.
    QTRY_VERIFY_WITH_TIMEOUT(QDBusConnection::sessionBus().interface()->isServiceRegistered(secretService), 10000);
    const uint pid = QDBusConnection::sessionBus().interface()->servicePid(secretService).value();
    QVERIFY(pid > 0);
    KeychainHelper keychain(*configuration_, std::chrono::seconds(2));
    int ticks = 0;
    QTimer ticker;
    connect(&ticker, &QTimer::timeout, this, [&] { ++ticks; });
    ticker.start(10);

    QCOMPARE(::kill(pid_t(pid), SIGSTOP), 0);
    const auto resume = qScopeGuard([pid] { ::kill(pid_t(pid), SIGCONT); });
    // Nothing is checked while the output is taken, so that a failure's message is not taken with it.
    CapturedOutput output;
    QElapsedTimer clock;
    clock.start();
    keychain.save("token", accessItem, account);
    keychain.deleteItem(refreshItem, account);
    QCoro::Task<void> loading = keychain.load();
    const qint64 callsTook = clock.elapsed();
    QCoro::waitFor(loading);
    const qint64 allEnded = clock.elapsed();
    const QByteArray printed = output.text();
    // They return at once; waiting on the keyring, the save alone took D-Bus's 25 seconds for each of its calls.
    QVERIFY2(callsTook < 5000, "a call waited for the keyring");
    QVERIFY(allEnded < 20000);
    QVERIFY(ticks > 0);
    checkSaveFailure(printed, "the Secret Service does not answer");
    // The token is still used for the rest of the run.
    QCOMPARE(keychain.readData(accessItem, account), QByteArray("token"));
}

void TestKeychainHelper::unavailableKeyringNeverPrompts_data() {
    QTest::addColumn<QDBusMessage>("change");
    QTest::addColumn<QByteArray>("reason");
    // Unlocking wants the user's password.
    QTest::newRow("locked") << lockDefaultCollection() << QByteArray("the keyring is locked");
    // A first keyring wants a new password: the state of a session without a login keyring.
    QTest::newRow("none") << QDBusMessage::createMethodCall(secretService, defaultCollection,
                                                            QStringLiteral("org.freedesktop.Secret.Collection"),
                                                            QStringLiteral("Delete"))
                          << QByteArray("there is no default keyring");
}

void TestKeychainHelper::unavailableKeyringNeverPrompts() {
    QFETCH(QDBusMessage, change);
    QFETCH(QByteArray, reason);
    prompter_.begun = 0;
    const QString account = keychain_.accountName();
    keychain_.save("saved before", accessItem, account);
    QCoro::waitFor(keychain_.load());
    QCOMPARE(QDBusConnection::sessionBus().call(change).type(), QDBusMessage::ReplyMessage);

    // Each call ends without a prompt, as without a Secret Service, and the save says why.
    CapturedOutput output;
    const std::optional<QByteArray> accessFound = stored(accessItem);
    keychain_.save("new", refreshItem, account);
    keychain_.deleteItem(accessItem, account);
    const std::optional<QByteArray> refreshFound = stored(refreshItem);
    const QByteArray printed = output.text();
    QCOMPARE(accessFound, std::nullopt);
    QCOMPARE(refreshFound, std::nullopt);
    checkSaveFailure(printed, reason);
    QCOMPARE(prompter_.begun.load(), 0);
}

QTEST_GUILESS_MAIN(TestKeychainHelper)
#include "tst_keychainhelper.moc"
