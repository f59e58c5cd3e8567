/*
 * Checks when an UploadNameFilter lets a site or an app be named. The filter is built from an
 * optional ApprovedList and a set of opted-in category names. A listed name is allowed when its
 * entry is not sensitive, or when it is sensitive and its exact category is opted in. Names are
 * looked up by their hashed key, with sites and apps in separate tables. With no list, nothing is
 * allowed.
 */
#include "sync/approvedlist/UploadNameFilter.h"

#include <QTest>

#include <optional>

using namespace tarnwell;

namespace {

using Entry = ApprovedList::Entry;
using OptIns = QSet<QString>;

// Hashed names computed once with `printf %s <name> | sha256sum | cut -c1-16`.
const QString newsDomain = QStringLiteral("news.example");
// Each key is the hashed form of the name just above it, so a filter asked about that name finds
// whatever entry is stored under the key.
const QString newsDomainKey = QStringLiteral("281808bf264b340e");
const QString firefoxBundle = QStringLiteral("org.mozilla.firefox");
const QString firefoxBundleKey = QStringLiteral("7d0c67a410c57b10");
// The key of the app's display name, used only to show that an app is not found by it.
const QString firefoxDisplayNameKey = QStringLiteral("2f26233595d165e6"); // Firefox

// Both categories are lower case; the rows about case rely on that to show the match is exact.
const QString dating = QStringLiteral("dating");
const QString news = QStringLiteral("news");

} // namespace

class TestUploadNameFilter : public QObject {
    Q_OBJECT

private slots:
    void allowRule_data();
    void allowRule();
    void withoutListAllowsNothing();
    void appLookedUpByBundleIdentifier();
};

void TestUploadNameFilter::allowRule_data() {
    // Each row gives the entry stored under both keys (none for an unlisted name), the opted-in
    // categories, and the expected answer, which is the same for site and app.
    QTest::addColumn<std::optional<Entry>>("entry");
    QTest::addColumn<OptIns>("optIns");
    QTest::addColumn<bool>("allowed");

    const std::optional<Entry> unlisted;
    QTest::newRow("unlisted") << unlisted << OptIns{} << false;
    QTest::newRow("unlisted, opt-ins") << unlisted << OptIns{dating, news} << false;

    QTest::newRow("not sensitive") << std::optional(Entry{news, false}) << OptIns{} << true;
    QTest::newRow("not sensitive, other opt-in") << std::optional(Entry{news, false}) << OptIns{dating} << true;
    // Without sensitivity the category plays no part, even when there is none at all.
    QTest::newRow("not sensitive, no category") << std::optional(Entry{std::nullopt, false}) << OptIns{} << true;

    QTest::newRow("sensitive, opted in") << std::optional(Entry{dating, true}) << OptIns{dating} << true;
    QTest::newRow("sensitive, opted in among others")
        << std::optional(Entry{dating, true}) << OptIns{news, dating} << true;
    QTest::newRow("sensitive, no opt-in") << std::optional(Entry{dating, true}) << OptIns{} << false;
    QTest::newRow("sensitive, other opt-in") << std::optional(Entry{dating, true}) << OptIns{news} << false;
    // Category matching is case-sensitive both ways: neither a differently cased opt-in nor a
    // differently cased entry category matches.
    QTest::newRow("sensitive, opt-in differs in case")
        << std::optional(Entry{dating, true}) << OptIns{QStringLiteral("Dating")} << false;
    QTest::newRow("sensitive, category differs in case")
        << std::optional(Entry{QStringLiteral("Dating"), true}) << OptIns{dating} << false;
    // A sensitive entry without a category is refused even when the opt-ins hold an empty string.
    QTest::newRow("sensitive, no category")
        << std::optional(Entry{std::nullopt, true}) << OptIns{dating, news, QString()} << false;
}

// Each row is tried for a site and for an app, each time with the entry in that table only, so the other question
// must not find it.
void TestUploadNameFilter::allowRule() {
    QFETCH(std::optional<Entry>, entry);
    QFETCH(OptIns, optIns);
    QFETCH(bool, allowed);

    ApprovedList sites;
    ApprovedList apps;
    // Without an entry both lists stay empty, which is what the unlisted rows need.
    if (entry) {
        sites.sites.insert(newsDomainKey, *entry);
        apps.apps.insert(firefoxBundleKey, *entry);
    }

    const UploadNameFilter siteFilter(sites, optIns);
    QCOMPARE(siteFilter.allowsSite(newsDomain), allowed);
    // The site list has nothing in its apps table, so the same name asked as an app is refused;
    // the app filter below is checked the same way in reverse.
    QVERIFY(!siteFilter.allowsApp(newsDomain));

    const UploadNameFilter appFilter(apps, optIns);
    QCOMPARE(appFilter.allowsApp(firefoxBundle), allowed);
    QVERIFY(!appFilter.allowsSite(firefoxBundle));
}

void TestUploadNameFilter::withoutListAllowsNothing() {
    // A default-built filter and one given no list both refuse everything, opt-ins or not.
    const UploadNameFilter empty;
    QVERIFY(!empty.allowsSite(newsDomain));
    QVERIFY(!empty.allowsApp(firefoxBundle));

    const UploadNameFilter noList(std::nullopt, OptIns{dating, news});
    QVERIFY(!noList.allowsSite(newsDomain));
    QVERIFY(!noList.allowsApp(firefoxBundle));
}

void TestUploadNameFilter::appLookedUpByBundleIdentifier() {
    ApprovedList byDisplayName;
    byDisplayName.apps.insert(firefoxDisplayNameKey, Entry{news, false});
    // Keyed by the display name, the entry is not found when the app is asked about by its bundle
    // identifier.
    QVERIFY(!UploadNameFilter(byDisplayName, {}).allowsApp(firefoxBundle));

    ApprovedList byBundleIdentifier;
    byBundleIdentifier.apps.insert(firefoxBundleKey, Entry{news, false});
    QVERIFY(UploadNameFilter(byBundleIdentifier, {}).allowsApp(firefoxBundle));
    // The name is hashed as given: no case folding.
    QVERIFY(!UploadNameFilter(byBundleIdentifier, {}).allowsApp(firefoxBundle.toUpper()));
}

QTEST_APPLESS_MAIN(TestUploadNameFilter)
#include "tst_uploadnamefilter.moc"
