/*
 * Tests the privacy settings helpers against a UserDefaults kept in an ini file inside a temporary
 * directory. The helpers read and write the stored opt-in list and mark local changes with an
 * unsynced flag. They also merge values from the server, where a pending local change stands
 * against an older server value until the server sends back the same value. Each test makes its
 * own DefaultsFixture, so no state carries from one data row to the next.
 */
#include "sync/privacy/PrivacySettings.h"
#include "tracking/configuration/UserDefaults.h"

#include <QTemporaryDir>
#include <QTest>

using namespace tarnwell;

namespace {

using Slugs = QSet<QString>;

// Each setting pairs a value key with a flag key, and the flag marks a local change the server has
// not yet confirmed.
const QString shareKey = QLatin1String(privacyKeys::shareUnlistedTime);
const QString shareFlag = QLatin1String(privacyKeys::shareUnlistedTimeUnsynced);
const QString optInsKey = QLatin1String(privacyKeys::sensitiveCategoryOptIns);
const QString optInsFlag = QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsynced);

} // namespace

// The directory is declared before defaults, so it exists when defaults builds its file path from
// it. Members are built in order of declaration and destroyed in reverse, so defaults goes before
// the directory it writes into.
class DefaultsFixture {
public:
    QTemporaryDir dir;
    UserDefaults defaults{dir.filePath(QStringLiteral("settings.ini"))};
};

class TestPrivacySettings : public QObject {
    Q_OBJECT

private slots:
    void parsesStoredOptIns_data();
    void parsesStoredOptIns();
    void storesSortedWithoutReserved();
    void switchMarksPending();
    void pendingOptIns_data();
    void pendingOptIns();

    void mergesShareValue_data();
    void mergesShareValue();
    void mergesOptIns_data();
    void mergesOptIns();
};

void TestPrivacySettings::parsesStoredOptIns_data() {
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<std::optional<Slugs>>("expected");

    // "b,a,,b" splits into b, a, an empty piece and b again: the empty piece is dropped and the
    // two b's merge, leaving the set {a, b}.
    QTest::newRow("duplicates and empty pieces")
        << std::optional(QStringLiteral("b,a,,b")) << std::optional(Slugs{QStringLiteral("a"), QStringLiteral("b")});
    // " a" keeps its space and "A" stays apart from "a", while the reserved slug "hidden" never
    // shows up in the result.
    QTest::newRow("no trimming, no case folding, reserved dropped")
        << std::optional(QStringLiteral(" a,A,hidden"))
        << std::optional(Slugs{QStringLiteral(" a"), QStringLiteral("A")});
    // Something was stored, so the result is present but empty, unlike the next row where an
    // absent value gives nullopt.
    QTest::newRow("commas only") << std::optional(QStringLiteral(",,")) << std::optional(Slugs{});
    QTest::newRow("nothing stored") << std::optional<QString>() << std::optional<Slugs>();
}

void TestPrivacySettings::parsesStoredOptIns() {
    QFETCH(std::optional<QString>, stored);
    QFETCH(std::optional<Slugs>, expected);

    QCOMPARE(sensitiveCategoryOptIns(stored), expected);
}

void TestPrivacySettings::storesSortedWithoutReserved() {
    DefaultsFixture fixture;

    storeSensitiveCategoryOptIns({QStringLiteral("b"), QStringLiteral("hidden"), QStringLiteral("a")},
                                 fixture.defaults);
    // b, hidden and a are written as "a,b": sorted, with the reserved slug removed.
    QCOMPARE(fixture.defaults.string(optInsKey), QStringLiteral("a,b"));
    storeSensitiveCategoryOptIns({}, fixture.defaults);
    // An empty set leaves the key present, holding an empty string, rather than removing it.
    QCOMPARE(fixture.defaults.string(optInsKey), QString());
}

void TestPrivacySettings::switchMarksPending() {
    DefaultsFixture fixture;
    fixture.defaults.setString(optInsKey, QStringLiteral("a"));

    // Opting into the reserved slug leaves the list as it was, yet the change is still flagged as
    // unsynced.
    setSensitiveCategoryOptIn(QStringLiteral("hidden"), true, fixture.defaults);
    QCOMPARE(fixture.defaults.string(optInsKey), QStringLiteral("a"));
    QCOMPARE(fixture.defaults.boolValue(optInsFlag), true);

    setSensitiveCategoryOptIn(QStringLiteral("c"), true, fixture.defaults);
    setSensitiveCategoryOptIn(QStringLiteral("a"), false, fixture.defaults);
    // Adding c and then removing a leaves only "c".
    QCOMPARE(fixture.defaults.string(optInsKey), QStringLiteral("c"));
}

void TestPrivacySettings::pendingOptIns_data() {
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<std::optional<QStringList>>("expected");

    QTest::newRow("pending, sorted") << std::optional(QStringLiteral("b,a")) << true
                                     << std::optional(QStringList{QStringLiteral("a"), QStringLiteral("b")});
    // A pending change with nothing stored still sends a present, empty list, so the server hears
    // that nothing is opted in.
    QTest::newRow("pending, nothing stored: empty list")
        << std::optional<QString>() << true << std::optional(QStringList{});
    // Without the flag there is nothing to send, so the result is nullopt and not an empty list.
    QTest::newRow("synced: nothing to send")
        << std::optional(QStringLiteral("a")) << false << std::optional<QStringList>();
}

void TestPrivacySettings::pendingOptIns() {
    QFETCH(std::optional<QString>, stored);
    QFETCH(bool, pending);
    QFETCH(std::optional<QStringList>, expected);
    DefaultsFixture fixture;
    // The key is written only when the row has a value, so "nothing stored" leaves it absent.
    if (stored)
        fixture.defaults.setString(optInsKey, *stored);
    fixture.defaults.setBool(optInsFlag, pending);

    QCOMPARE(unsyncedSensitiveCategoryOptIns(fixture.defaults), expected);
}

void TestPrivacySettings::mergesShareValue_data() {
    QTest::addColumn<std::optional<bool>>("stored");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<std::optional<bool>>("received");
    QTest::addColumn<std::optional<bool>>("expectedValue");
    QTest::addColumn<bool>("expectedPending");

    // Without a pending change, a received value replaces the stored one and a missing one keeps
    // it. With a pending change, the local value stands unless the reply matches it, and a match
    // clears the flag.
    QTest::newRow("unset, receives false")
        << std::optional<bool>() << false << std::optional(false) << std::optional(false) << false;
    QTest::newRow("synced true, reply lacks it")
        << std::optional(true) << false << std::optional<bool>() << std::optional(true) << false;
    QTest::newRow("synced true, receives false")
        << std::optional(true) << false << std::optional(false) << std::optional(false) << false;
    QTest::newRow("pending true, receives old false: local stands")
        << std::optional(true) << true << std::optional(false) << std::optional(true) << true;
    QTest::newRow("pending true, confirmed")
        << std::optional(true) << true << std::optional(true) << std::optional(true) << false;
    QTest::newRow("pending, reply lacks it")
        << std::optional(true) << true << std::optional<bool>() << std::optional(true) << true;
    // A missing local value counts as false, so a received false confirms it: the flag clears, yet
    // the value stays unset.
    QTest::newRow("pending with no value counts false")
        << std::optional<bool>() << true << std::optional(false) << std::optional<bool>() << false;
}

void TestPrivacySettings::mergesShareValue() {
    QFETCH(std::optional<bool>, stored);
    QFETCH(bool, pending);
    QFETCH(std::optional<bool>, received);
    QFETCH(std::optional<bool>, expectedValue);
    QFETCH(bool, expectedPending);
    DefaultsFixture fixture;
    if (stored)
        fixture.defaults.setBool(shareKey, *stored);
    // The flag is written only for pending rows, and the check below reads an absent flag as false
    // through value_or.
    if (pending)
        fixture.defaults.setBool(shareFlag, true);

    applyServerShareUnlistedTime(received, fixture.defaults);

    QCOMPARE(fixture.defaults.boolValue(shareKey), expectedValue);
    QCOMPARE(fixture.defaults.boolValue(shareFlag).value_or(false), expectedPending);
}

void TestPrivacySettings::mergesOptIns_data() {
    QTest::addColumn<std::optional<QString>>("stored");
    QTest::addColumn<bool>("pending");
    QTest::addColumn<std::optional<QStringList>>("received");
    QTest::addColumn<std::optional<QString>>("expectedStored");
    QTest::addColumn<bool>("expectedPending");

    // Builds a present QStringList from C strings, so list({}) is an empty list that is there, as
    // opposed to std::optional<QStringList>().
    const auto list = [](std::initializer_list<const char*> slugs) {
        QStringList result;
        for (const char* slug : slugs)
            result.append(QLatin1String(slug));
        return std::optional(result);
    };
    // Unlike the share value, a synced opt-in list is removed when the reply leaves it out.
    QTest::newRow("synced, reply lacks them: unset")
        << std::optional(QStringLiteral("a")) << false << std::optional<QStringList>() << std::optional<QString>()
        << false;
    // The received b, a, hidden is stored as "a,b", sorted and without the reserved slug.
    QTest::newRow("synced, receives b, a, hidden")
        << std::optional(QStringLiteral("a")) << false << list({"b", "a", "hidden"})
        << std::optional(QStringLiteral("a,b")) << false;
    QTest::newRow("unset, receives empty")
        << std::optional<QString>() << false << list({}) << std::optional(QString()) << false;
    // The order is ignored when the received list is compared with the pending one, so b, a
    // confirms "a,b".
    QTest::newRow("pending, confirmed in another order")
        << std::optional(QStringLiteral("a,b")) << true << list({"b", "a"}) << std::optional(QStringLiteral("a,b"))
        << false;
    QTest::newRow("pending, old value received: local stands")
        << std::optional(QStringLiteral("a,b")) << true << list({"a"}) << std::optional(QStringLiteral("a,b")) << true;
    QTest::newRow("pending, reply lacks them")
        << std::optional(QStringLiteral("a")) << true << std::optional<QStringList>()
        << std::optional(QStringLiteral("a")) << true;
    // Unlike the share value, a pending opt-in with nothing stored is not confirmed by an empty
    // reply: it stays unset and pending.
    QTest::newRow("pending with nothing stored")
        << std::optional<QString>() << true << list({}) << std::optional<QString>() << true;
}

void TestPrivacySettings::mergesOptIns() {
    QFETCH(std::optional<QString>, stored);
    QFETCH(bool, pending);
    QFETCH(std::optional<QStringList>, received);
    QFETCH(std::optional<QString>, expectedStored);
    QFETCH(bool, expectedPending);
    DefaultsFixture fixture;
    if (stored)
        fixture.defaults.setString(optInsKey, *stored);
    if (pending)
        fixture.defaults.setBool(optInsFlag, true);

    applyServerSensitiveCategoryOptIns(received, fixture.defaults);

    QCOMPARE(fixture.defaults.string(optInsKey), expectedStored);
    QCOMPARE(fixture.defaults.boolValue(optInsFlag).value_or(false), expectedPending);
}

QTEST_GUILESS_MAIN(TestPrivacySettings)
#include "tst_privacysettings.moc"
