/*
 * Tests HashedNameTable, which maps hashed-name text to an Entry holding an optional category and
 * a sensitive flag. The tests check that names at the edges of the numeric range survive both
 * insert() and fromChanges(). They check that lookup finds names only by their exact text. They
 * also check that equality compares contents, whatever the insertion order or the numbering of
 * categories.
 */
#include "sync/approvedlist/HashedNameTable.h"

#include <QTest>

#include <optional>
#include <utility>
#include <vector>

using namespace tarnwell;

using Entry = HashedNameTable::Entry;

// Registers the table as a metatype so equality_data can use it as a QTest data column.
Q_DECLARE_METATYPE(HashedNameTable)

namespace {

// Names whose values sit at the ends of the range and on both sides of the top bit, where a number printed without
// its leading zeros or a search that compared signed numbers would lose them.
const QStringList edgeKeys{
    QStringLiteral("ffffffffffffffff"), QStringLiteral("00000000000000a1"), QStringLiteral("8000000000000000"),
    QStringLiteral("0000000000000000"), QStringLiteral("7fffffffffffffff"), QStringLiteral("a379a6f6eeafb9a5"),
};

} // namespace

class TestHashedNameTable : public QObject {
    Q_OBJECT

private slots:
    void keepsEveryName_data();
    void keepsEveryName();
    void listsNothingUnderOtherText_data();
    void listsNothingUnderOtherText();
    void equality_data();
    void equality();
};

// One row per edge name, so each must be found in a table that holds all of them.
void TestHashedNameTable::keepsEveryName_data() {
    QTest::addColumn<QString>("hashedName");

    for (const QString& key : edgeKeys)
        QTest::newRow(qPrintable(key)) << key;
}

// Each name is listed with an entry of its own, beside all the others, whether inserted one by one or built whole,
// and comes back as the same text.
void TestHashedNameTable::keepsEveryName() {
    QFETCH(QString, hashedName);

    // The same table is built twice: once by insert() and once by fromChanges() from numeric
    // values.
    HashedNameTable inserted;
    QList<QString> categories;
    std::vector<HashedNameTable::Change> changes;
    for (const QString& key : edgeKeys) {
        inserted.insert(key, Entry{key, false});
        // Each change carries the name's numeric value and the index of its category; prepending
        // feeds fromChanges the changes in reverse order. Example: the first key gets category
        // index 0 and ends up last in the list.
        changes.insert(changes.begin(), {*hashedNameValue(key), quint32(categories.size()), false, false});
        // Each name's category is the name's own text, so iteration can check every entry got its
        // own category back.
        categories.append(key);
    }
    const HashedNameTable built = HashedNameTable::fromChanges(categories, changes);

    const HashedNameTable* const tables[] = {&inserted, &built};
    for (const HashedNameTable* table : tables) {
        QVERIFY(table->contains(hashedName));
        QCOMPARE(table->entry(hashedName), std::optional(Entry{hashedName, false}));
        QStringList names;
        QStringList categoriesSeen;
        table->forEach([&](const QString& name, const Entry& entry) {
            names << name;
            categoriesSeen << entry.category.value_or(QString());
        });
        // Exactly one hit and a full count show no two edge names collapsed into one entry and
        // none were lost.
        QCOMPARE(names.count(hashedName), 1);
        QCOMPARE(names.size(), edgeKeys.size());
        QCOMPARE(categoriesSeen, names);
    }
    // Both ways of building must give equal tables.
    QCOMPARE(inserted, built);
}

void TestHashedNameTable::listsNothingUnderOtherText_data() {
    QTest::addColumn<QString>("text");

    // Each would find a listed name if read as a number by a lenient parser.
    QTest::newRow("uppercase") << QStringLiteral("A379A6F6EEAFB9A5");
    QTest::newRow("one uppercase digit") << QStringLiteral("a379a6f6eeafb9A5");
    QTest::newRow("0x prefix") << QStringLiteral("0x79a6f6eeafb9a5");
    QTest::newRow("plus sign") << QStringLiteral("+079a6f6eeafb9a5");
    QTest::newRow("leading space") << QStringLiteral(" 079a6f6eeafb9a5");
    QTest::newRow("trailing space") << QStringLiteral("079a6f6eeafb9a5 ");
    QTest::newRow("leading zeros dropped") << QStringLiteral("79a6f6eeafb9a5");
    QTest::newRow("leading zeros added") << QStringLiteral("00079a6f6eeafb9a5");
    // The table text plus one extra character must not match.
    QTest::newRow("trailing NUL") << QStringLiteral("a379a6f6eeafb9a5") + QChar(0);
    QTest::newRow("Arabic-Indic zeros") << QStringLiteral(u"\u0660\u066079a6f6eeafb9a5");
    // Fails if text were narrowed to its low bytes before parsing.
    QTest::newRow("a unit whose low byte is a hex digit") << QStringLiteral(u"\u0161379a6f6eeafb9a5");
    QTest::newRow("empty") << QString();
}

void TestHashedNameTable::listsNothingUnderOtherText() {
    QFETCH(QString, text);

    // Holds both a379… and the same digits with leading zeros, so dropping or adding zeros in a
    // lookup would otherwise land on a listed name.
    const HashedNameTable listed{
        {QStringLiteral("a379a6f6eeafb9a5"), {QStringLiteral("news"), false}},
        {QStringLiteral("0079a6f6eeafb9a5"), {QStringLiteral("news"), false}},
        {QStringLiteral("0000000000000000"), {std::nullopt, true}},
    };

    // Both contains and entry must miss, so neither path parses the text leniently.
    QVERIFY(!listed.contains(text));
    QCOMPARE(listed.entry(text), std::nullopt);
}

void TestHashedNameTable::equality_data() {
    QTest::addColumn<HashedNameTable>("a");
    QTest::addColumn<HashedNameTable>("b");
    QTest::addColumn<bool>("equal");

    const QString key1 = QStringLiteral("a379a6f6eeafb9a5");
    const QString key2 = QStringLiteral("281808bf264b340e");
    const QString news = QStringLiteral("news");
    const QString dating = QStringLiteral("dating");
    // Reference table that each row compares against.
    const HashedNameTable both{{key1, {news, false}}, {key2, {dating, true}}};

    QTest::newRow("both empty") << HashedNameTable() << HashedNameTable() << true;
    // The same entries, their categories numbered the other way round.
    QTest::newRow("inserted in the other order")
        << both << HashedNameTable({{key2, {dating, true}}, {key1, {news, false}}}) << true;
    // With a repeated key, the later entry replaces the earlier, so these four inserts end up the
    // same as both.
    QTest::newRow("entries replaced by later inserts")
        << both
        << HashedNameTable(
               {{key1, {dating, false}}, {key2, {news, true}}, {key1, {news, false}}, {key2, {dating, true}}})
        << true;
    QTest::newRow("other sensitive flag")
        << both << HashedNameTable({{key1, {news, true}}, {key2, {dating, true}}}) << false;
    QTest::newRow("other category") << both << HashedNameTable({{key1, {dating, false}}, {key2, {dating, true}}})
                                    << false;
    QTest::newRow("no category") << both << HashedNameTable({{key1, {std::nullopt, false}}, {key2, {dating, true}}})
                                 << false;
    QTest::newRow("other name") << both
                                << HashedNameTable(
                                       {{key1, {news, false}}, {QStringLiteral("5c8e34a35221720c"), {dating, true}}})
                                << false;
    QTest::newRow("one entry more") << HashedNameTable({{key1, {news, false}}}) << both << false;
    QTest::newRow("empty and not") << HashedNameTable() << both << false;
}

// Checks both operand orders so a one-sided comparison cannot pass.
void TestHashedNameTable::equality() {
    QFETCH(HashedNameTable, a);
    QFETCH(HashedNameTable, b);
    QFETCH(bool, equal);

    QCOMPARE(a == b, equal);
    QCOMPARE(b == a, equal);
}

// Needs no application object, since these tests run no event loop.
QTEST_APPLESS_MAIN(TestHashedNameTable)
#include "tst_hashednametable.moc"
