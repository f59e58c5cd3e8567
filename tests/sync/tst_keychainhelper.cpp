#include "platform/keychain/KeychainHelper.h"
#include "tests/support/TestConfiguration.h"

#include <QTest>

using namespace tarnwell;
using namespace tarnwell::testing;

namespace {

const QString accessItem = QLatin1String(KeychainHelperProtocol::accessTokenItemName);
const QString refreshItem = QLatin1String(KeychainHelperProtocol::refreshTokenItemName);

} // namespace

// The keychain on a real Secret Service, started for this test by tests/run-with-keyring.sh.
class TestKeychainHelper : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void accountCarriesEnvironment();
    void savesReplacesAndDeletes();
    void keepsBytesAsGiven();
    void itemsOfAnotherEnvironmentAreInvisible();

private:
    std::unique_ptr<Configuration> configuration_ =
        testConfiguration(QStringLiteral("https://tarnwell.test"), QStringLiteral("Staging"));
    KeychainHelper keychain_{*configuration_};
};

void TestKeychainHelper::initTestCase() {
    if (!qEnvironmentVariableIsSet("TARNWELL_PRIVATE_KEYRING"))
        QSKIP("Runs only through tests/run-with-keyring.sh, which provides a throwaway keyring");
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

QTEST_GUILESS_MAIN(TestKeychainHelper)
#include "tst_keychainhelper.moc"
