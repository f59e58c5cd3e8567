/*
 * Tests AccountState against a real settings file. Each case writes an INI file into a temporary
 * directory, opens UserDefaults on it and builds an AccountState over those defaults, then checks
 * the getters, the keys written back and the change signals. The fixture is rebuilt for every test
 * function and row, so nothing carries over between cases. The announcement tests write through
 * the UserDefaults directly, or through a second AccountState, and watch the first account's
 * signals with QSignalSpy. That way they also cover changes the watched account did not make
 * itself.
 */
#include "sync/auth/AccountState.h"
#include "tracking/configuration/UserDefaults.h"

#include <QFile>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>

using namespace tarnwell;

namespace {

// A settings file as an earlier run left it, and the account read from it.
struct AccountFixture {
    // An empty `ini` still writes the section header, so the file exists with no keys, which is
    // what the "first launch" row relies on.
    explicit AccountFixture(const QByteArray& ini = {}) {
        QFile file(path());
        // If the open fails, nothing is written, and UserDefaults is still created on the same
        // path.
        if (file.open(QIODevice::WriteOnly))
            file.write("[General]\n" + ini);
        file.close();
        defaults = std::make_unique<UserDefaults>(path());
        // The account reads and writes through `defaults`, so the defaults must exist first.
        account = std::make_unique<AccountState>(*defaults);
    }

    // Every UserDefaults in these tests opens this one path, which is how a fresh reader sees what
    // the account stored on disk.
    QString path() const { return dir.filePath(QStringLiteral("settings.ini")); }

    // Declared first so it is destroyed last: members go in reverse order, so the account goes
    // before the defaults it refers to, and both go before the directory that holds their file.
    QTemporaryDir dir;
    std::unique_ptr<UserDefaults> defaults;
    std::unique_ptr<AccountState> account;
};

} // namespace

// The account's two settings: where they are stored, how they are read back, and which writes are announced.
class TestAccountState : public QObject {
    Q_OBJECT

private slots:
    void readsWhatTheFileHolds_data();
    void readsWhatTheFileHolds();
    void storesUnderTheSettingsKeys();
    void announcesEachChangeOnce_data();
    void announcesEachChangeOnce();
    void writesOfAnotherHolderAreAnnounced();
};

void TestAccountState::readsWhatTheFileHolds_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<bool>("signedIn");
    QTest::addColumn<std::optional<QString>>("userName");

    // `none` stands for a name that is absent from the file. The "empty name" row expects an empty
    // string instead, so absent and present-but-empty are kept apart.
    const std::optional<QString> none;
    QTest::newRow("first launch") << QByteArray() << false << none;
    QTest::newRow("signed in") << QByteArray("loggedIn=true\nUserName=ada@example.com\n") << true
                               << std::optional(QStringLiteral("ada@example.com"));
    QTest::newRow("signed out") << QByteArray("loggedIn=false\n") << false << none;
    // Only a real boolean counts, so "yes" reads as signed out.
    QTest::newRow("flag that is not a boolean") << QByteArray("loggedIn=yes\n") << false << none;
    QTest::newRow("empty name") << QByteArray("UserName=\n") << false << std::optional(QString());
    // Keys are matched with their exact case, so neither line is read and both answers are the
    // defaults.
    QTest::newRow("keys in another case") << QByteArray("LoggedIn=true\nusername=ada\n") << false << none;
}

void TestAccountState::readsWhatTheFileHolds() {
    QFETCH(QByteArray, ini);
    QFETCH(bool, signedIn);
    QFETCH(std::optional<QString>, userName);
    AccountFixture fixture(ini);

    QCOMPARE(fixture.account->isSignedIn(), signedIn);
    // The comparison is between optionals, so none and an empty string are different answers.
    QCOMPARE(fixture.account->userName(), userName);
}

// The file format stays as earlier versions wrote it: a later run, or an older version, reads the same account.
void TestAccountState::storesUnderTheSettingsKeys() {
    // Starts from a file holding only the section header.
    AccountFixture fixture;
    fixture.account->setSignedIn(true);
    fixture.account->setUserName(QStringLiteral("ada@example.com"));
    {
        // A second reader on the same path sees what the two setters stored. The block scope ends
        // it before the writes below and frees the name for a fresh read afterwards.
        const UserDefaults reread(fixture.path());
        QCOMPARE(reread.boolValue(QStringLiteral("loggedIn")), std::optional(true));
        QCOMPARE(reread.string(QStringLiteral("UserName")), std::optional(QStringLiteral("ada@example.com")));
    }

    fixture.account->setSignedIn(false);
    // Forgetting removes the key instead of storing an empty value, as the `contains` check below
    // shows.
    fixture.account->forgetUserName();
    const UserDefaults reread(fixture.path());
    // Signing out stores false; the flag key stays in the file.
    QCOMPARE(reread.boolValue(QStringLiteral("loggedIn")), std::optional(false));
    QVERIFY(!reread.contains(QStringLiteral("UserName")));
}

// One write straight through the settings, over the state a file holds. Only a write that changes what the getters
// answer is announced, and then once.
void TestAccountState::announcesEachChangeOnce_data() {
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QString>("key");
    // A bool or a string is stored; an invalid value removes the key.
    QTest::addColumn<QVariant>("value");
    // The values signedInChanged carried, in order, one per emission.
    QTest::addColumn<QList<bool>>("signedInAnnounced");
    QTest::addColumn<int>("userNameChanges");

    const QString flag = QStringLiteral("loggedIn");
    const QString name = QStringLiteral("UserName");
    const QByteArray signedIn("loggedIn=true\nUserName=ada\n");
    // No flag reads as signed out, so storing true is a change and announces true once.
    QTest::newRow("sign-in") << QByteArray() << flag << QVariant(true) << QList{true} << 0;
    QTest::newRow("sign-out") << signedIn << flag << QVariant(false) << QList{false} << 0;
    // Storing the value that is already held announces nothing.
    QTest::newRow("signed in again") << signedIn << flag << QVariant(true) << QList<bool>() << 0;
    // An absent flag already reads as false, so storing false changes no answer.
    QTest::newRow("first flag, false") << QByteArray() << flag << QVariant(false) << QList<bool>() << 0;
    // A string under the flag is not a boolean, so the answer stays signed out.
    QTest::newRow("flag that is not a boolean")
        << QByteArray() << flag << QVariant(QStringLiteral("yes")) << QList<bool>() << 0;
    // Removing a true flag turns the answer to signed out, announced with false.
    QTest::newRow("flag removed") << signedIn << flag << QVariant() << QList{false} << 0;
    QTest::newRow("name stored") << QByteArray() << name << QVariant(QStringLiteral("ada")) << QList<bool>() << 1;
    QTest::newRow("same name") << signedIn << name << QVariant(QStringLiteral("ada")) << QList<bool>() << 0;
    QTest::newRow("other name") << signedIn << name << QVariant(QStringLiteral("bob")) << QList<bool>() << 1;
    QTest::newRow("name forgotten") << signedIn << name << QVariant() << QList<bool>() << 1;
    // The getter goes from none to an empty string, which counts as a change.
    QTest::newRow("empty name where none was") << QByteArray() << name << QVariant(QString()) << QList<bool>() << 1;
    // A key the account does not read announces nothing.
    QTest::newRow("another setting") << signedIn << QStringLiteral("DeviceId") << QVariant(QStringLiteral("id"))
                                     << QList<bool>() << 0;
}

void TestAccountState::announcesEachChangeOnce() {
    QFETCH(QByteArray, ini);
    QFETCH(QString, key);
    QFETCH(QVariant, value);
    QFETCH(QList<bool>, signedInAnnounced);
    QFETCH(int, userNameChanges);
    AccountFixture fixture(ini);
    // The spies are attached after the fixture has read the file, so they count only the single
    // write below.
    QSignalSpy signedInChanges(fixture.account.get(), &AccountState::signedInChanged);
    QSignalSpy nameChanges(fixture.account.get(), &AccountState::userNameChanged);

    // The row's QVariant picks the UserDefaults call: invalid removes the key, a bool stores a
    // boolean, anything else is stored as its string.
    if (!value.isValid())
        fixture.defaults->remove(key);
    else if (value.typeId() == QMetaType::Bool)
        fixture.defaults->setBool(key, value.toBool());
    else
        fixture.defaults->setString(key, value.toString());

    QList<bool> announced;
    // Each emission's first argument is the new signed-in state; collecting them in order lets one
    // comparison check both the count and the values.
    for (const QList<QVariant>& change : signedInChanges)
        announced << change.at(0).toBool();
    QCOMPARE(announced, signedInAnnounced);
    QCOMPARE(nameChanges.count(), userNameChanges);
    // Whoever follows a change finds it in the getters.
    if (!announced.isEmpty())
        QCOMPARE(fixture.account->isSignedIn(), announced.last());
}

// Two holders of the same settings (the sign-in and the tray icon, say) each hear the other's writes, once.
void TestAccountState::writesOfAnotherHolderAreAnnounced() {
    AccountFixture fixture;
    // A second account on the same defaults. Its writes reach the watched account only through the
    // shared UserDefaults.
    AccountState other(*fixture.defaults);
    QSignalSpy signedInChanges(fixture.account.get(), &AccountState::signedInChanged);
    QSignalSpy nameChanges(fixture.account.get(), &AccountState::userNameChanged);

    other.setUserName(QStringLiteral("ada"));
    other.setSignedIn(true);
    // The repeated write stores the same value, so the count stays at one.
    other.setSignedIn(true);
    QCOMPARE(nameChanges.count(), 1);
    QCOMPARE(signedInChanges.count(), 1);
    QVERIFY(fixture.account->isSignedIn());
    QCOMPARE(fixture.account->userName(), std::optional(QStringLiteral("ada")));

    other.forgetUserName();
    // Forgetting a name that is already gone is no change, so the count rises only once across
    // both calls.
    other.forgetUserName();
    QCOMPARE(nameChanges.count(), 2);
    QCOMPARE(fixture.account->userName(), std::nullopt);
}

QTEST_GUILESS_MAIN(TestAccountState)
#include "tst_accountstate.moc"
