/*
 * Tests the approved list: decoding and lookup, the hashing of names into its keys, and the cached
 * envelope that stores a downloaded body with its etag. ApprovedList::decode reads JSON whose
 * sites and apps tables are keyed by hashed names. It drops malformed entries and categories one
 * by one. It throws a DecodingError for text that is not JSON, a missing or wrong-typed table, a
 * key that is not 16 lowercase hex digits, or nesting past the limit, and the tests fix which
 * error is reported when several apply. listsSite and listsApp hash a plain name and look it up.
 * CachedApprovedList encodes to one line of JSON with a base64 body and decodes it back under
 * strict rules.
 */
#include "sync/DecodingError.h"
#include "sync/approvedlist/ApprovedList.h"
#include "sync/approvedlist/CachedApprovedList.h"
#include "sync/approvedlist/HashedName.h"
#include "sync/approvedlist/UploadNameFilter.h"

#include <QCryptographicHash>
#include <QTest>

#include <nlohmann/json.hpp>

#include <optional>

using namespace tarnwell;

namespace {

// Hashed names computed once with `printf %s <name> | sha256sum | cut -c1-16`.
const QString exampleComKey = QStringLiteral("a379a6f6eeafb9a5");    // example.com
const QString newsExampleKey = QStringLiteral("281808bf264b340e");   // news.example
const QString healthExampleKey = QStringLiteral("5c8e34a35221720c"); // health.example
const QString safariBundleKey = QStringLiteral("7cd9df4fce2816bc");  // com.apple.Safari

// The one message every badly formed key produces; it is compared in full.
const QString notKeyedByHash = QStringLiteral("Approved list isn't keyed by hash");

// The message of the DecodingError that decode throws, or nothing when it throws none.
template <typename Decode>
std::optional<QString> decodingError(Decode decode) {
    // Only DecodingError is caught, so any other exception escapes and fails the test.
    try {
        decode();
    } catch (const DecodingError& error) {
        // The message from what() is read as UTF-8.
        return QString::fromUtf8(error.what());
    }
    return std::nullopt;
}

std::optional<QString> listDecodingError(const QByteArray& json) {
    // The decoded value is discarded; only whether decoding throws, and with what message, matters
    // here.
    return decodingError([&] { (void)ApprovedList::decode(json); });
}

std::optional<QString> envelopeDecodingError(const QByteArray& json) {
    return decodingError([&] { (void)CachedApprovedList::decode(json); });
}

// Arrays nested `levels` deep around a number.
QByteArray nestedArrays(int levels) {
    // For example, 2 levels give "[[0]]". The limit rows add this depth to the objects around the
    // arrays.
    return QByteArray(levels, '[') + '0' + QByteArray(levels, ']');
}

} // namespace

namespace tarnwell {

// Found by QCOMPARE through argument-dependent lookup, so a failed comparison shows both entries.
char* toString(const ApprovedList::Entry& entry) {
    // A missing category prints as none and a present one in quotes, so an empty category and none
    // look different in a failure.
    const QString category = entry.category ? u'"' + *entry.category + u'"' : QStringLiteral("none");
    // QTest frees the string this returns once it has printed it.
    return QTest::toString(QStringLiteral("{category %1, sensitive %2}").arg(category).arg(entry.sensitive));
}

} // namespace tarnwell

class TestApprovedList : public QObject {
    Q_OBJECT

private slots:
    void hashedName_data();
    void hashedName();
    void hashedNameOfAnyText_data();
    void hashedNameOfAnyText();

    void decodesList();
    void emptyTablesListNothing();
    void lenientEntry_data();
    void lenientEntry();
    void lenientSensitiveCategories_data();
    void lenientSensitiveCategories();
    void refusesKeyNotHashed_data();
    void refusesKeyNotHashed();
    void refusesMalformedList_data();
    void refusesMalformedList();
    void decodesAsPlainList_data();
    void decodesAsPlainList();
    void refusalMessage_data();
    void refusalMessage();
    void sharesOneStringPerSlug();

    void listsByHashedName();

    void envelopeRoundTrip_data();
    void envelopeRoundTrip();
    void envelopeForm();
    void decodesEnvelope_data();
    void decodesEnvelope();
    void refusesEnvelope_data();
    void refusesEnvelope();
    void envelopeRefusalMessage_data();
    void envelopeRefusalMessage();
};

void TestApprovedList::hashedName_data() {
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("expected");

    QTest::newRow("domain") << QStringLiteral("example.com") << exampleComKey;
    QTest::newRow("bundle identifier") << QStringLiteral("com.apple.Safari") << safariBundleKey;
    // Case is kept, so this key differs from the lowercase name's key.
    QTest::newRow("no case folding") << QStringLiteral("Example.com") << QStringLiteral("29c56d94ab162f3e");
    // A leading space is hashed as part of the name.
    QTest::newRow("no trimming") << QStringLiteral(" example.com") << QStringLiteral("b732c9401d341745");
    // The non-ASCII letter is hashed as its UTF-8 bytes.
    QTest::newRow("non-ASCII, UTF-8 bytes") << QStringLiteral(u"b\u00fccher.de") << QStringLiteral("de69bbc29a59bc1f");
    QTest::newRow("outside the BMP, UTF-8 not UTF-16")
        << QStringLiteral(u"\U0001F600.example") << QStringLiteral("f7d11eda4a172571");
    // An empty name still has a key.
    QTest::newRow("empty") << QString() << QStringLiteral("e3b0c44298fc1c14");
}

void TestApprovedList::hashedName() {
    QFETCH(QString, name);
    QFETCH(QString, expected);

    // Qualified so that the free function is called and not the slot of the same name.
    QCOMPARE(tarnwell::hashedName(name), expected);
}

// The key is made without allocating for names up to 256 UTF-16 units and by the plain path beyond: both must give
// the digest of exactly the bytes QString::toUtf8 gives, whatever the name holds (broken surrogates too).
void TestApprovedList::hashedNameOfAnyText_data() {
    QTest::addColumn<QString>("name");

    // Whatever toUtf8 makes of a broken surrogate is what both paths must hash.
    QTest::newRow("lone high surrogate") << QString(QChar(0xD83D)) + QStringLiteral(".example");
    QTest::newRow("lone low surrogate") << QStringLiteral("a") + QChar(0xDE00);
    // 256 and 257 units sit on either side of the limit between the two paths.
    QTest::newRow("256 units") << QString(256, QLatin1Char('a'));
    QTest::newRow("257 units") << QString(257, QLatin1Char('a'));
    // Three UTF-8 bytes per unit make 768 bytes, from a name that is still on the path without
    // allocation.
    QTest::newRow("256 three-byte units") << QString(256, QChar(0x4E2D));
    // 128 pairs are 256 UTF-16 units, still at the limit, but 512 UTF-8 bytes.
    QTest::newRow("128 pairs outside the BMP") << QString(QStringLiteral(u"\U0001F600")).repeated(128);
    // A NUL in the middle is hashed, not taken as the end of the name.
    QTest::newRow("NUL inside") << QStringLiteral("a") + QChar(0) + QStringLiteral("b");
}

void TestApprovedList::hashedNameOfAnyText() {
    QFETCH(QString, name);

    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    // The key is the first 8 bytes of the SHA-256 digest in lowercase hex, which is 16 characters.
    QCOMPARE(tarnwell::hashedName(name), QString::fromLatin1(digest.first(8).toHex()));
}

void TestApprovedList::decodesList() {
    // Unknown members such as version, label and icon are ignored, and the escaped and the literal
    // spelling of the slug decode to the same text.
    const ApprovedList list = ApprovedList::decode(R"({
        "version": 3,
        "sites": {
            "a379a6f6eeafb9a5": {"category": "news", "sensitive": false, "label": "ignored"},
            "281808bf264b340e": {"category": "news", "sensitive": false},
            "5c8e34a35221720c": {"category": "sant\u00e9", "sensitive": true}
        },
        "apps": {
            "7cd9df4fce2816bc": {"category": "news", "sensitive": false}
        },
        "sensitive_categories": [
            {"slug": "santé", "name": "Santé", "icon": "cross"},
            {"slug": "dating", "name": "Dating"}
        ]
    })");

    const QString sante = QStringLiteral(u"sant\u00e9");
    const HashedNameTable sites{
        {exampleComKey, {QStringLiteral("news"), false}},
        {newsExampleKey, {QStringLiteral("news"), false}},
        {healthExampleKey, {sante, true}},
    };
    const HashedNameTable apps{{safariBundleKey, {QStringLiteral("news"), false}}};
    const QList<ApprovedList::SensitiveCategory> categories{
        {sante, QStringLiteral(u"Sant\u00e9")},
        {QStringLiteral("dating"), QStringLiteral("Dating")},
    };
    QCOMPARE(list.sites, sites);
    QCOMPARE(list.apps, apps);
    QCOMPARE(list.sensitiveCategories, categories);
}

void TestApprovedList::emptyTablesListNothing() {
    // Empty tables are valid, and sensitive_categories may be left out.
    const ApprovedList list = ApprovedList::decode(R"({"sites": {}, "apps": {}})");

    QVERIFY(list.sites.isEmpty());
    QVERIFY(list.apps.isEmpty());
    QVERIFY(list.sensitiveCategories.isEmpty());
    QVERIFY(!list.listsSite(QStringLiteral("example.com")));
    QVERIFY(!list.listsApp(QStringLiteral("com.apple.Safari")));
}

void TestApprovedList::lenientEntry_data() {
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<std::optional<ApprovedList::Entry>>("expected");

    // An entry that is not an object is dropped. An object keeps what it can: a missing or
    // non-boolean sensitive becomes true, and a category that is not a string becomes none.
    const std::optional<ApprovedList::Entry> dropped;
    QTest::newRow("string") << QByteArray(R"("x")") << dropped;
    QTest::newRow("number") << QByteArray("5") << dropped;
    QTest::newRow("array") << QByteArray("[]") << dropped;
    QTest::newRow("null") << QByteArray("null") << dropped;
    QTest::newRow("empty object") << QByteArray("{}") << std::optional(ApprovedList::Entry{std::nullopt, true});
    QTest::newRow("sensitive not a boolean")
        << QByteArray(R"({"sensitive": "no"})") << std::optional(ApprovedList::Entry{std::nullopt, true});
    QTest::newRow("sensitive null") << QByteArray(R"({"category": "news", "sensitive": null})")
                                    << std::optional(ApprovedList::Entry{QStringLiteral("news"), true});
    QTest::newRow("category not a string") << QByteArray(R"({"category": 7, "sensitive": false})")
                                           << std::optional(ApprovedList::Entry{std::nullopt, false});
    QTest::newRow("category an object") << QByteArray(R"({"category": {"slug": "news"}, "sensitive": false})")
                                        << std::optional(ApprovedList::Entry{std::nullopt, false});
}

// The entry under test sits beside a well-formed one in each table; whatever becomes of it, its neighbour stays.
void TestApprovedList::lenientEntry() {
    QFETCH(QByteArray, value);
    QFETCH(std::optional<ApprovedList::Entry>, expected);

    // The same value goes under a site key and under an app key, so the test checks that both
    // tables treat it alike.
    const QByteArray json = R"({
        "sites": {"a379a6f6eeafb9a5": )" +
                            value + R"(, "281808bf264b340e": {"category": "news", "sensitive": false}},
        "apps": {"7cd9df4fce2816bc": )" +
                            value + R"(}
    })";
    const ApprovedList list = ApprovedList::decode(json);

    const ApprovedList::Entry neighbour{QStringLiteral("news"), false};
    QVERIFY(list.sites.contains(newsExampleKey));
    QCOMPARE(*list.sites.entry(newsExampleKey), neighbour);
    // The key stays in a table only when its entry is kept.
    QCOMPARE(list.sites.contains(exampleComKey), expected.has_value());
    QCOMPARE(list.apps.contains(safariBundleKey), expected.has_value());
    if (expected) {
        QCOMPARE(*list.sites.entry(exampleComKey), *expected);
        QCOMPARE(*list.apps.entry(safariBundleKey), *expected);
    }
}

void TestApprovedList::lenientSensitiveCategories_data() {
    using Categories = QList<ApprovedList::SensitiveCategory>;
    QTest::addColumn<QByteArray>("member");
    QTest::addColumn<Categories>("expected");

    QTest::newRow("missing") << QByteArray() << Categories{};
    QTest::newRow("null") << QByteArray(R"(, "sensitive_categories": null)") << Categories{};
    QTest::newRow("string") << QByteArray(R"(, "sensitive_categories": "abc")") << Categories{};
    QTest::newRow("object") << QByteArray(R"(, "sensitive_categories": {})") << Categories{};
    QTest::newRow("object holding a category")
        << QByteArray(R"(, "sensitive_categories": {"a": {"slug": "a", "name": "A"}})") << Categories{};
    QTest::newRow("element without name")
        << QByteArray(R"(, "sensitive_categories": [{"slug": "a"}, {"slug": "b", "name": "B"}])")
        << Categories{{QStringLiteral("b"), QStringLiteral("B")}};
    QTest::newRow("malformed elements dropped, order kept")
        << QByteArray(R"(, "sensitive_categories": [
               {"slug": "z", "name": "Z"}, 5, null, {"slug": 1, "name": "One"}, {"slug": "x", "name": null},
               {"slug": "a", "name": "A"}])")
        << Categories{{QStringLiteral("z"), QStringLiteral("Z")}, {QStringLiteral("a"), QStringLiteral("A")}};
}

void TestApprovedList::lenientSensitiveCategories() {
    QFETCH(QByteArray, member);
    QFETCH(QList<ApprovedList::SensitiveCategory>, expected);

    // `member` starts with its own comma, so an empty one leaves the key out. The site entry shows
    // that bad categories do not spoil the tables.
    const ApprovedList list = ApprovedList::decode(R"({"sites": {"a379a6f6eeafb9a5": {}}, "apps": {})" + member + "}");

    QCOMPARE(list.sensitiveCategories, expected);
    QVERIFY(list.sites.contains(exampleComKey));
}

void TestApprovedList::refusesKeyNotHashed_data() {
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("uppercase hex") << QByteArray(R"({"sites": {"A379A6F6EEAFB9A5": {}}, "apps": {}})");
    QTest::newRow("one uppercase digit") << QByteArray(R"({"sites": {"a379a6f6eeafb9A5": {}}, "apps": {}})");
    QTest::newRow("15 characters") << QByteArray(R"({"sites": {"a379a6f6eeafb9a": {}}, "apps": {}})");
    QTest::newRow("17 characters") << QByteArray(R"({"sites": {"a379a6f6eeafb9a50": {}}, "apps": {}})");
    QTest::newRow("not hex") << QByteArray(R"({"sites": {"a379a6f6eeafb9ag": {}}, "apps": {}})");
    // The key is 16 bytes of UTF-8 but only 15 characters, and its last character is not a hex
    // digit in any case.
    QTest::newRow("non-ASCII, 16 bytes") << QByteArray(R"({"sites": {"a379a6f6eeafb9é": {}}, "apps": {}})");
    QTest::newRow("empty key") << QByteArray(R"({"sites": {"": {}}, "apps": {}})");
    QTest::newRow("bad key among good ones")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {}, "example.com": {}, "281808bf264b340e": {}}, "apps": {}})");
    // The bad key is refused even though its entry, a string, would have been dropped anyway.
    QTest::newRow("bad key whose entry would be dropped")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {}, "A379A6F6EEAFB9A5": "x"}, "apps": {}})");
    QTest::newRow("bad key in apps only")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {}}, "apps": {"com.apple.Safari": {}}})");
    // Keys in apps are checked too, even when the entry would be dropped.
    QTest::newRow("bad key in apps, entry null") << QByteArray(R"({"sites": {}, "apps": {"7CD9DF4FCE2816BC": null}})");
}

void TestApprovedList::refusesKeyNotHashed() {
    QFETCH(QByteArray, json);

    const std::optional<QString> error = listDecodingError(json);
    QVERIFY(error);
    QCOMPARE(*error, notKeyedByHash);
}

void TestApprovedList::refusesMalformedList_data() {
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("empty input") << QByteArray();
    QTest::newRow("truncated") << QByteArray(R"({"sites": {}, "apps": )");
    QTest::newRow("trailing data") << QByteArray(R"({"sites": {}, "apps": {}} {})");
    QTest::newRow("top level array") << QByteArray("[]");
    QTest::newRow("top level null") << QByteArray("null");
    QTest::newRow("sites missing") << QByteArray(R"({"apps": {}})");
    QTest::newRow("apps missing") << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {}}})");
    QTest::newRow("sites an array") << QByteArray(R"({"sites": [], "apps": {}})");
    QTest::newRow("apps null") << QByteArray(R"({"sites": {}, "apps": null})");
    // The tables are checked before any key, so these are not reported as a bad key.
    QTest::newRow("apps missing, bad site key") << QByteArray(R"({"sites": {"A379A6F6EEAFB9A5": {}}})");
    QTest::newRow("sites a string, bad app key") << QByteArray(R"({"sites": "", "apps": {"Safari": {}}})");
}

void TestApprovedList::refusesMalformedList() {
    QFETCH(QByteArray, json);

    const std::optional<QString> error = listDecodingError(json);
    QVERIFY(error);
    QVERIFY(!error->isEmpty());
    // Each of these gets a message of its own, never the one for a badly formed key.
    QCOMPARE_NE(*error, notKeyedByHash);
}

void TestApprovedList::decodesAsPlainList_data() {
    // Each row decodes both texts with the same decoder and compares the results.
    QTest::addColumn<QByteArray>("json");
    // The same list written without duplicates, nesting or unknown members.
    QTest::addColumn<QByteArray>("plain");

    // A duplicate member counts as its last occurrence only, as in a parsed document.
    QTest::newRow("duplicate key, the last entry wins")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {"category": "news"},
                                    "a379a6f6eeafb9a5": {"category": "dating", "sensitive": false}}, "apps": {}})")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {"category": "dating", "sensitive": false}}, "apps": {}})");
    // The later array replaces the earlier object, and an array entry is dropped, so the key
    // disappears.
    QTest::newRow("duplicate key, a later value not an object drops the entry")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {"category": "news"}, "281808bf264b340e": {},
                                    "a379a6f6eeafb9a5": [{"category": "news"}]}, "apps": {}})")
        << QByteArray(R"({"sites": {"281808bf264b340e": {}}, "apps": {}})");
    // A null first, then an object: only the object counts.
    QTest::newRow("duplicate key, a later entry restores it")
        << QByteArray(R"({"sites": {}, "apps": {"7cd9df4fce2816bc": null, "7cd9df4fce2816bc": {"sensitive": false}}})")
        << QByteArray(R"({"sites": {}, "apps": {"7cd9df4fce2816bc": {"sensitive": false}}})");
    // The last category is an array and the last sensitive a string, both malformed, so the entry
    // gets the same defaults as an empty object.
    QTest::newRow("duplicate fields, the last one defaulted")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {"category": "news", "sensitive": false,
                                                         "category": ["news"], "sensitive": "no"}}, "apps": {}})")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {}}, "apps": {}})");
    // The first sites table's uppercase key would be refused, but only the last table is read.
    QTest::newRow("duplicate sites, the earlier one and its bad key forgotten")
        << QByteArray(R"({"sites": {"A379A6F6EEAFB9A5": {}, "a379a6f6eeafb9a5": {}}, "apps": {},
                          "sites": {"281808bf264b340e": {"category": "news"}}})")
        << QByteArray(R"({"sites": {"281808bf264b340e": {"category": "news"}}, "apps": {}})");
    // The later null means no categories at all.
    QTest::newRow("duplicate sensitive categories, the last one not an array")
        << QByteArray(R"({"sites": {}, "apps": {}, "sensitive_categories": [{"slug": "a", "name": "A"}],
                          "sensitive_categories": null})")
        << QByteArray(R"({"sites": {}, "apps": {}})");
    // The later slug 1 replaces "a", so the first category has no string slug and is dropped. The
    // second shows that member order inside a category does not matter.
    QTest::newRow("duplicate slug in a category, the last one not a string")
        << QByteArray(R"({"sites": {}, "apps": {}, "sensitive_categories": [{"slug": "a", "name": "A", "slug": 1},
                                                                           {"name": "B", "slug": "b"}]})")
        << QByteArray(R"({"sites": {}, "apps": {}, "sensitive_categories": [{"slug": "b", "name": "B"}]})");
    // Members of the list's names one level too deep, or under unknown keys, are not the list's.
    QTest::newRow("unknown members at every level, holding look-alikes")
        << QByteArray(R"({"meta": {"sites": {"NOT HASHED": {}}, "apps": 1},
                          "sites": {"a379a6f6eeafb9a5": {"category": "news", "extra": {"category": "x"},
                                                         "NOT HASHED": [{"sensitive": false}]}},
                          "apps": {}, "Apps": {"NOT HASHED": {}},
                          "sensitive_categories": [{"slug": "a", "name": "A", "more": {"slug": "b", "name": "B"}},
                                                   [{"slug": "c", "name": "C"}], "d"]})")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {"category": "news"}}, "apps": {},
                          "sensitive_categories": [{"slug": "a", "name": "A"}]})");
    // Three objects around the entry plus 509 arrays make 512 levels, which is accepted.
    QTest::newRow("an entry nested to the limit")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {"category": "news", "x": )" + nestedArrays(509) +
                      "}}, \"apps\": {}}")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {"category": "news"}}, "apps": {}})");
    // The escaped and the literal spelling give the same slug.
    QTest::newRow("escaped and plain spellings of a slug")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {"category": "sant\u00e9"}},
                          "apps": {"7cd9df4fce2816bc": {"category": "santé"}}})")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {"category": "santé"}},
                          "apps": {"7cd9df4fce2816bc": {"category": "santé"}}})");
}

void TestApprovedList::decodesAsPlainList() {
    QFETCH(QByteArray, json);
    QFETCH(QByteArray, plain);

    const ApprovedList list = ApprovedList::decode(json);
    const ApprovedList expected = ApprovedList::decode(plain);
    QCOMPARE(list.sites, expected.sites);
    QCOMPARE(list.apps, expected.apps);
    QCOMPARE(list.sensitiveCategories, expected.sensitiveCategories);
}

void TestApprovedList::refusalMessage_data() {
    QTest::addColumn<QByteArray>("json");
    // The whole message, or the start of the JSON library's.
    QTest::addColumn<QString>("message");

    // A parse error carries the JSON library's own text after this prefix, so only the start of
    // the message is fixed.
    const QString cannotBeRead = QStringLiteral("Approved list cannot be read: [json.exception.");
    const QString tooDeep = QStringLiteral("Approved list is nested too deeply");

    // Whatever comes first in the text, a missing or malformed table is reported ahead of a bad key.
    QTest::newRow("bad site key, apps missing") << QByteArray(R"({"sites": {"example.com": {}}, "version": 1})")
                                                << QStringLiteral(R"(Approved list has no "apps" key)");
    // The bad app key comes first in the text, yet the sites array is what gets reported.
    QTest::newRow("bad app key, sites an array after it")
        << QByteArray(R"({"apps": {"Safari": {}}, "sites": []})")
        << QStringLiteral(R"(Approved list "sites" is not an object but array)");
    // Of duplicate sites members, the last one counts, and it is a number.
    QTest::newRow("duplicate sites, the last one a number")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {}}, "apps": {}, "sites": 5})")
        << QStringLiteral(R"(Approved list "sites" is not an object but number)");
    QTest::newRow("apps a boolean") << QByteArray(R"({"sites": {}, "apps": true})")
                                    << QStringLiteral(R"(Approved list "apps" is not an object but boolean)");
    QTest::newRow("top level an array holding a list")
        << QByteArray(R"([{"sites": {}, "apps": {}}])") << QStringLiteral("Approved list is not an object but array");
    QTest::newRow("top level a string") << QByteArray(R"("sites")")
                                        << QStringLiteral("Approved list is not an object but string");
    // Text that is not JSON is reported as such ahead of what it holds.
    QTest::newRow("bad key, then trailing data")
        << QByteArray(R"({"sites": {"Safari": {}}, "apps": {}} x)") << cannotBeRead;
    QTest::newRow("apps missing, then truncated") << QByteArray(R"({"sites": {}, "x": [)") << cannotBeRead;
    // 0xff is never valid in UTF-8, so the parser refuses the text before any table is looked at.
    QTest::newRow("ill-formed UTF-8 in a table key")
        << QByteArray("{\"sites\": {\"\xff\": {}}, \"apps\": {}}") << cannotBeRead;
    // A lone low surrogate escape is refused by the parser, even under a key the list does not
    // read.
    QTest::newRow("unpaired surrogate in an unknown key's name")
        << QByteArray(R"({"sites": {}, "apps": {}, "\udc00": 1})") << cannotBeRead;
    QTest::newRow("top level an array, then trailing data") << QByteArray("[] []") << cannotBeRead;
    // Nesting beyond the limit is reported as such whatever else is wrong, wherever it is.
    QTest::newRow("entry nested beyond the limit")
        << QByteArray(R"({"sites": {"a379a6f6eeafb9a5": {"x": )" + nestedArrays(510) + "}}, \"apps\": {}}") << tooDeep;
    // One object plus 512 arrays make 513 levels; the bad key earlier in the text is not what gets
    // reported.
    QTest::newRow("bad key, then nested beyond the limit")
        << QByteArray(R"({"sites": {"Safari": {}}, "apps": {}, "x": )" + nestedArrays(512) + "}") << tooDeep;
    // 1e400 is beyond the range of a double, and still the depth is what is reported.
    QTest::newRow("number overflow, then nested beyond the limit")
        << QByteArray(R"({"sites": {}, "apps": {}, "n": 1e400, "x": )" + nestedArrays(512) + "}") << tooDeep;
    QTest::newRow("top level an array nested beyond the limit") << nestedArrays(513) << tooDeep;
    // 600 open brackets that are never closed: the depth is reported ahead of the truncation.
    QTest::newRow("truncated beyond the limit")
        << QByteArray(R"({"sites": {}, "x": )" + QByteArray(600, '[')) << tooDeep;
}

void TestApprovedList::refusalMessage() {
    QFETCH(QByteArray, json);
    QFETCH(QString, message);

    const std::optional<QString> error = listDecodingError(json);
    QVERIFY(error);
    // QVERIFY2 prints the message that was actually thrown when the prefix does not match.
    QVERIFY2(error->startsWith(message), qPrintable(*error));
}

// One string per distinct slug, however many entries and both tables name it and however it is spelled.
void TestApprovedList::sharesOneStringPerSlug() {
    const ApprovedList list = ApprovedList::decode(R"({
        "sites": {"a379a6f6eeafb9a5": {"category": "sant\u00e9"}, "281808bf264b340e": {"category": "news"},
                  "5c8e34a35221720c": {"category": "santé"}},
        "apps": {"7cd9df4fce2816bc": {"category": "sant\u00e9"}}
    })");

    const QString sante = *list.sites.entry(exampleComKey)->category;
    QCOMPARE(sante, QStringLiteral(u"sant\u00e9"));
    // isSharedWith asks whether two QStrings use the same data, so equal text alone would not
    // pass.
    QVERIFY(sante.isSharedWith(*list.sites.entry(healthExampleKey)->category));
    QVERIFY(sante.isSharedWith(*list.apps.entry(safariBundleKey)->category));
    // A different slug gets a string of its own.
    QVERIFY(!sante.isSharedWith(*list.sites.entry(newsExampleKey)->category));
}

void TestApprovedList::listsByHashedName() {
    const ApprovedList list = ApprovedList::decode(R"({
        "sites": {"a379a6f6eeafb9a5": {"category": "dating", "sensitive": true}},
        "apps": {"7cd9df4fce2816bc": {"sensitive": false}}
    })");

    QVERIFY(list.listsSite(QStringLiteral("example.com")));
    QVERIFY(list.listsApp(QStringLiteral("com.apple.Safari")));
    // Listed is not the same as allowed: the tally counts this site as listed though uploads mask it.
    QVERIFY(!UploadNameFilter(list, {}).allowsSite(QStringLiteral("example.com")));

    // Lookups hash the name exactly as given, so a change of case misses.
    QVERIFY(!list.listsSite(QStringLiteral("Example.com")));
    // A name looked up in the wrong table is not found.
    QVERIFY(!list.listsSite(QStringLiteral("com.apple.Safari")));
    QVERIFY(!list.listsApp(QStringLiteral("example.com")));
    QVERIFY(!list.listsApp(QStringLiteral("Safari")));
}

void TestApprovedList::envelopeRoundTrip_data() {
    QTest::addColumn<std::optional<QString>>("etag");
    QTest::addColumn<QByteArray>("body");

    // All 256 byte values, so the base64 body must carry arbitrary binary data.
    QByteArray everyByte;
    for (int byte = 0; byte < 256; ++byte)
        everyByte.append(char(byte));

    QTest::newRow("every byte value") << std::optional<QString>(QStringLiteral(R"(W/"5f2a")")) << everyByte;
    QTest::newRow("no etag") << std::optional<QString>() << everyByte;
    QTest::newRow("non-ASCII etag") << std::optional<QString>(QStringLiteral(u"\"\u00e9t\u00e9\"")) << everyByte;
    QTest::newRow("empty body") << std::optional<QString>(QStringLiteral("e")) << QByteArray();
    // One byte encodes to four characters with two "=" of padding; two bytes encode to four with
    // one.
    QTest::newRow("one byte, two padding") << std::optional<QString>() << QByteArray("\xff", 1);
    QTest::newRow("two bytes, one padding") << std::optional<QString>() << QByteArray("\0\xfe", 2);
    // 256 × 40 = 10240 bytes, and the encoding must still stay on one line.
    QTest::newRow("long, not line-wrapped") << std::optional<QString>() << everyByte.repeated(40);
}

void TestApprovedList::envelopeRoundTrip() {
    QFETCH(std::optional<QString>, etag);
    QFETCH(QByteArray, body);
    const CachedApprovedList cached{etag, body};

    const QByteArray encoded = cached.encode();

    // No line break anywhere, whether in the JSON or inside the base64.
    QVERIFY(!encoded.contains('\n'));
    QCOMPARE(CachedApprovedList::decode(encoded), cached);
}

// Compared after re-serialising with sorted keys, because the order of the two keys carries no meaning.
void TestApprovedList::envelopeForm() {
    const auto sortedKeys = [](const QByteArray& json) {
        // nlohmann::json keeps object members in sorted order, so dump writes body before etag
        // whatever order encode chose.
        return QByteArray::fromStdString(nlohmann::json::parse(json.toStdString()).dump());
    };

    const CachedApprovedList withEtag{QStringLiteral(R"(W/"1")"), "hello"};
    // The etag's quotes are escaped as JSON.
    QCOMPARE(sortedKeys(withEtag.encode()), R"({"body":"aGVsbG8=","etag":"W/\"1\""})");

    const CachedApprovedList withoutEtag{std::nullopt, "hell"};
    // With no etag the key is left out rather than written as null. Four bytes need two "=" of
    // padding.
    QCOMPARE(sortedKeys(withoutEtag.encode()), R"({"body":"aGVsbA=="})");
}

void TestApprovedList::decodesEnvelope_data() {
    QTest::addColumn<QByteArray>("json");
    QTest::addColumn<std::optional<QString>>("etag");

    // A missing etag and a null etag both mean none.
    QTest::newRow("etag missing") << QByteArray(R"({"body": "aGVsbG8="})") << std::optional<QString>();
    QTest::newRow("etag null") << QByteArray(R"({"etag": null, "body": "aGVsbG8="})") << std::optional<QString>();
    QTest::newRow("body first, extra key") << QByteArray(R"({"body": "aGVsbG8=", "extra": 1, "etag": "\"e1\""})")
                                           << std::optional<QString>(QStringLiteral(R"("e1")"));
    // The form encode() writes, and spellings of the same envelope close to it.
    QTest::newRow("as written") << QByteArray(R"({"etag":"W/\"e\\1\"","body":"aGVsbG8="})")
                                << std::optional<QString>(QStringLiteral(R"(W/"e\1")"));
    QTest::newRow("as written, no etag") << QByteArray(R"({"body":"aGVsbG8="})") << std::optional<QString>();
    QTest::newRow("as written, then a space")
        << QByteArray(R"({"etag":"e1","body":"aGVsbG8="} )") << std::optional<QString>(QStringLiteral("e1"));
    QTest::newRow("etag with escapes") << QByteArray(R"({"etag":"\u00e9\t\/","body":"aGVsbG8="})")
                                       << std::optional<QString>(QStringLiteral(u"\u00e9\t/"));
    QTest::newRow("etag in UTF-8") << QByteArray(R"({"etag":"été","body":"aGVsbG8="})")
                                   << std::optional<QString>(QStringLiteral(u"\u00e9t\u00e9"));
    // JSON undoes the escape before the body is read as base64.
    QTest::newRow("escape in body") << QByteArray(R"({"etag":"e1","body":"aGVsbG8\u003d"})")
                                    << std::optional<QString>(QStringLiteral("e1"));
    // Not as encode() writes it, but within what Qt's strict base64 takes.
    QTest::newRow("as written, unused bits set") << QByteArray(R"({"body":"aGVsbG9="})") << std::optional<QString>();
    // An empty etag is kept as an empty string, not as none.
    QTest::newRow("etag empty") << QByteArray(R"({"etag":"","body":"aGVsbG8="})")
                                << std::optional<QString>(QString(""));
    // The later string replaces the numeric body, so the number is never refused.
    QTest::newRow("duplicates, the last ones win")
        << QByteArray(R"({"etag":"e1","body":5,"etag":"e2","body":"aGVsbG8="})")
        << std::optional<QString>(QStringLiteral("e2"));
    // The later null replaces the number, so the number is never type-checked.
    QTest::newRow("etag a number, then null")
        << QByteArray(R"({"etag":1,"body":"aGVsbG8=","etag":null})") << std::optional<QString>();
}

void TestApprovedList::decodesEnvelope() {
    QFETCH(QByteArray, json);
    QFETCH(std::optional<QString>, etag);

    // The extra parentheses keep the comma inside the braces from splitting QCOMPARE's macro
    // arguments.
    QCOMPARE(CachedApprovedList::decode(json), (CachedApprovedList{etag, "hello"}));
}

void TestApprovedList::refusesEnvelope_data() {
    QTest::addColumn<QByteArray>("json");

    QTest::newRow("not JSON") << QByteArray("body=aGVsbG8=");
    QTest::newRow("not an object") << QByteArray(R"(["aGVsbG8="])");
    QTest::newRow("body missing") << QByteArray(R"({"etag": "e1"})");
    QTest::newRow("body null") << QByteArray(R"({"body": null})");
    QTest::newRow("body a number") << QByteArray(R"({"body": 5})");
    // Base64 without its padding is refused.
    QTest::newRow("body without padding") << QByteArray(R"({"body": "aGVsbG8"})");
    QTest::newRow("body with a line break") << QByteArray(R"({"body": "aGVs\nbG8="})");
    QTest::newRow("body with a space") << QByteArray(R"({"body": "aGVs bG8="})");
    // "-" and "_" belong only to the URL-safe alphabet, which strict base64 does not take.
    QTest::newRow("body in URL-safe base64") << QByteArray(R"({"body": "-_-_"})");
    QTest::newRow("body padded mid-way") << QByteArray(R"({"body": "aA==aGVs"})");
    // An etag that is present must be a string or null.
    QTest::newRow("etag a number") << QByteArray(R"({"etag": 1, "body": "aGVsbG8="})");
    QTest::newRow("etag an object") << QByteArray(R"({"etag": {}, "body": "aGVsbG8="})");
    QTest::newRow("etag a boolean") << QByteArray(R"({"etag": false, "body": "aGVsbG8="})");
}

void TestApprovedList::refusesEnvelope() {
    QFETCH(QByteArray, json);

    // This only checks that decode throws; the messages are checked in envelopeRefusalMessage.
    QVERIFY(envelopeDecodingError(json));
}

void TestApprovedList::envelopeRefusalMessage_data() {
    QTest::addColumn<QByteArray>("json");
    // The whole message, or the start of the JSON library's.
    QTest::addColumn<QString>("message");

    const QString notPadded = QStringLiteral("Cached approved list body is not padded base64");
    const QString notBase64 = QStringLiteral("Cached approved list body is not valid base64");
    const QString cannotBeRead = QStringLiteral("Cached approved list cannot be read: [json.exception.");

    // The form encode() writes and spellings close to it fail alike.
    QTest::newRow("as written, not padded") << QByteArray(R"({"etag":"e1","body":"aGVsbG8"})") << notPadded;
    QTest::newRow("spaced, not padded") << QByteArray(R"({ "etag": "e1", "body": "aGVsbG8" })") << notPadded;
    QTest::newRow("as written, padded mid-way") << QByteArray(R"({"body":"aA==aGVs"})") << notBase64;
    // A closing brace too many is trailing data and so a parse error.
    QTest::newRow("as written, then more") << QByteArray(R"({"body":"aGVsbG8="}})") << cannotBeRead;
    QTest::newRow("as written, missing the end") << QByteArray(R"({"etag":"e1","body":"aGVsbG8=)") << cannotBeRead;
    // JSON does not allow a raw tab inside a string.
    QTest::newRow("control character in etag")
        << QByteArray("{\"etag\":\"e\t1\",\"body\":\"aGVsbG8=\"}") << cannotBeRead;
    QTest::newRow("ill-formed UTF-8 in etag")
        << QByteArray("{\"etag\":\"\xff\",\"body\":\"aGVsbG8=\"}") << cannotBeRead;
    QTest::newRow("unknown escape in etag") << QByteArray(R"({"etag":"\q","body":"aGVsbG8="})") << cannotBeRead;
    // Both members are bad, and the unpadded body is reported ahead of the array etag.
    QTest::newRow("etag an array, body not padded") << QByteArray(R"({"etag":["e1"],"body":"aGVsbG8"})") << notPadded;
    // With a padded body, the array etag is what gets reported.
    QTest::newRow("etag an array after the body")
        << QByteArray(R"({"body":"aGVsbG8=","etag":["e1"]})")
        << QStringLiteral(R"(Cached approved list "etag" is not a string but array)");
    // Of duplicate bodies the last one is checked, and it is an object.
    QTest::newRow("duplicate body, the last one an object")
        << QByteArray(R"({"body":"aGVsbG8=","body":{}})")
        << QStringLiteral(R"(Cached approved list "body" is not a string but object)");
    QTest::newRow("top level a string holding an envelope")
        << QByteArray(R"("{\"body\":\"aGVsbG8=\"}")")
        << QStringLiteral("Cached approved list is not an object but string");
    // One object plus 512 arrays make 513 levels, refused even under a key the envelope does not
    // read.
    QTest::newRow("nested beyond the limit under an unknown key")
        << QByteArray(R"({"body":"aGVsbG8=","x":)" + nestedArrays(512) + "}")
        << QStringLiteral("Cached approved list is nested too deeply");
}

void TestApprovedList::envelopeRefusalMessage() {
    QFETCH(QByteArray, json);
    QFETCH(QString, message);

    const std::optional<QString> error = envelopeDecodingError(json);
    QVERIFY(error);
    QVERIFY2(error->startsWith(message), qPrintable(*error));
}

QTEST_APPLESS_MAIN(TestApprovedList)
#include "tst_approvedlist.moc"
