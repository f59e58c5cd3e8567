#include "platform/keychain/KeychainHelper.h"
#include "tests/support/TestConfiguration.h"

#include <QDBusConnection>
#include <QDBusContext>
#include <QDBusMessage>
#include <QDBusObjectPath>
#include <QTest>
#include <QThread>

#include <atomic>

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
    // Last: they lock the keyring, then remove it.
    void unavailableKeyringNeverPrompts_data();
    void unavailableKeyringNeverPrompts();

private:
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
}

void TestKeychainHelper::accountCarriesEnvironment() {
    QCOMPARE(keychain_.accountName(), QStringLiteral("pellimo-Staging"));
}

void TestKeychainHelper::savesReplacesAndDeletes() {
    const QString account = keychain_.accountName();
    QCOMPARE(keychain_.readData(accessItem, account), std::nullopt);

    keychain_.save("first", accessItem, account);
    keychain_.save("refresh", refreshItem, account);
    keychain_.save("second", accessItem, account);
    QCOMPARE(keychain_.readData(accessItem, account), QByteArray("second"));
    QCOMPARE(keychain_.readData(refreshItem, account), QByteArray("refresh"));

    keychain_.deleteItem(accessItem, account);
    keychain_.deleteItem(accessItem, account);
    QCOMPARE(keychain_.readData(accessItem, account), std::nullopt);
    QCOMPARE(keychain_.readData(refreshItem, account), QByteArray("refresh"));
}

void TestKeychainHelper::keepsBytesAsGiven() {
    const QByteArray bytes("tok\xc3\xa9n\0with nul", 15);

    keychain_.save(bytes, accessItem, keychain_.accountName());

    QCOMPARE(keychain_.readData(accessItem, keychain_.accountName()), bytes);
}

void TestKeychainHelper::itemsOfAnotherEnvironmentAreInvisible() {
    const std::unique_ptr<Configuration> production =
        testConfiguration(QStringLiteral("https://tarnwell.test"), QStringLiteral("Production"));
    KeychainHelper other(*production);
    keychain_.save("staging token", accessItem, keychain_.accountName());

    QCOMPARE(other.readData(accessItem, other.accountName()), std::nullopt);
    QCOMPARE(keychain_.readData(accessItem, keychain_.accountName()), QByteArray("staging token"));
}

void TestKeychainHelper::unavailableKeyringNeverPrompts_data() {
    QTest::addColumn<QDBusMessage>("change");
    // Unlocking wants the user's password.
    QTest::newRow("locked") << lockDefaultCollection();
    // A first keyring wants a new password: the state of a session without a login keyring.
    QTest::newRow("none") << QDBusMessage::createMethodCall(secretService, defaultCollection,
                                                            QStringLiteral("org.freedesktop.Secret.Collection"),
                                                            QStringLiteral("Delete"));
}

void TestKeychainHelper::unavailableKeyringNeverPrompts() {
    QFETCH(QDBusMessage, change);
    prompter_.begun = 0;
    const QString account = keychain_.accountName();
    keychain_.save("saved before", accessItem, account);
    QCOMPARE(QDBusConnection::sessionBus().call(change).type(), QDBusMessage::ReplyMessage);

    // Each call returns without a prompt, as without a Secret Service.
    QCOMPARE(keychain_.readData(accessItem, account), std::nullopt);
    keychain_.save("new", refreshItem, account);
    keychain_.deleteItem(accessItem, account);

    QCOMPARE(prompter_.begun.load(), 0);
    QCOMPARE(keychain_.readData(refreshItem, account), std::nullopt);
}

QTEST_GUILESS_MAIN(TestKeychainHelper)
#include "tst_keychainhelper.moc"
