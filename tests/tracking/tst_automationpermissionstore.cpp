/*
 * Tests the store of browsers whose automation was refused, replaying record and clear calls with
 * times given as seconds after a fixed start. After each sequence the test compares the listed
 * entries, the number of change signals and the hasDeniedBrowsers property. The rows show the
 * following: a repeated record for one identifier keeps the first name and time and emits nothing;
 * clearing an unlisted identifier emits nothing; entries are keyed by bundle identifier and listed
 * oldest first.
 */
#include "tracking/web/AutomationPermissionStore.h"

#include <QSignalSpy>
#include <QTest>

using namespace tarnwell;

namespace {

// Every time in the tests is an offset in seconds from this moment, so expected entries can be
// built from the same numbers as the calls.
const QDateTime start = QDateTime::fromString("2024-03-05T13:00:00Z", Qt::ISODate);

// One call on the store: a refusal (with a name) seen `at` seconds after start, or a clear (without a name).
struct Operation {
    // A set recordedName makes the operation a recordDenied call with that name. An empty one
    // makes it a clearDenied call.
    QString bundleIdentifier;
    std::optional<QString> recordedName;
    int at = 0;
};

Operation record(const QString& bundleIdentifier, const QString& name, int at) {
    return {bundleIdentifier, name, at};
}

// at stays 0 because clearDenied takes no time.
Operation clear(const QString& bundleIdentifier) {
    return {bundleIdentifier, std::nullopt};
}

DeniedBrowser denied(const QString& bundleIdentifier, const QString& name, int at) {
    return {bundleIdentifier, name, start.addSecs(at)};
}

} // namespace

class AutomationPermissionStoreTest : public QObject {
    Q_OBJECT

private slots:
    void operations_data() {
        QTest::addColumn<QList<Operation>>("operations");
        QTest::addColumn<std::vector<DeniedBrowser>>("expected");
        QTest::addColumn<int>("changes");

        const QString chrome = "com.google.Chrome", canary = "com.google.Chrome.canary";
        // Only the first record counts: the second one, with another name and a later time,
        // changes nothing and emits no signal.
        QTest::newRow("recording twice keeps the first name and time")
            << QList{record(chrome, "Google Chrome", 0), record(chrome, "Chrome", 5)}
            << std::vector{denied(chrome, "Google Chrome", 0)} << 1;
        // Three signals, one per call, and the entry takes its time, 9, from the last record.
        QTest::newRow("record, clear, record again: the new time")
            << QList{record(chrome, "Google Chrome", 0), clear(chrome), record(chrome, "Google Chrome", 9)}
            << std::vector{denied(chrome, "Google Chrome", 9)} << 3;
        QTest::newRow("clearing a browser that is not listed")
            << QList{record(chrome, "Google Chrome", 0), clear(canary)}
            << std::vector{denied(chrome, "Google Chrome", 0)} << 1;
        // Order follows time, not call order: the identifier recorded second at 3 comes before the
        // one recorded first at 7.
        QTest::newRow("one name, two identifiers: two entries, oldest first")
            << QList{record(canary, "Google Chrome", 7), record(chrome, "Google Chrome", 3)}
            << std::vector{denied(chrome, "Google Chrome", 3), denied(canary, "Google Chrome", 7)} << 2;
    }
    void operations() {
        QFETCH(QList<Operation>, operations);
        QFETCH(std::vector<DeniedBrowser>, expected);
        QFETCH(int, changes);

        AutomationPermissionStore store;
        QSignalSpy changed(&store, &AutomationPermissionStore::deniedBrowsersChanged);
        for (const Operation& operation : operations) {
            if (operation.recordedName)
                store.recordDenied(operation.bundleIdentifier, *operation.recordedName, start.addSecs(operation.at));
            else
                store.clearDenied(operation.bundleIdentifier);
        }
        // The comparison is of whole vectors, so both the contents and the order must match.
        QVERIFY(store.deniedBrowserList() == expected);
        QCOMPARE(changed.count(), changes);
        // The property is read through the meta-object and must be true exactly when the list is
        // not empty.
        QCOMPARE(store.property("hasDeniedBrowsers").toBool(), !expected.empty());
    }

    // The order of entries with equal times is not fixed, so the identifiers are sorted before
    // they are compared.
    void entriesSeenAtTheSameMomentAreAllListed() {
        AutomationPermissionStore store;
        store.recordDenied("com.apple.Safari", "Safari", start);
        store.recordDenied("com.brave.Browser", "Brave Browser", start);

        QStringList listed;
        for (const DeniedBrowser& browser : store.deniedBrowserList())
            listed << browser.bundleIdentifier;
        listed.sort();
        QCOMPARE(listed, (QStringList{"com.apple.Safari", "com.brave.Browser"}));
    }
};

QTEST_GUILESS_MAIN(AutomationPermissionStoreTest)
#include "tst_automationpermissionstore.moc"
