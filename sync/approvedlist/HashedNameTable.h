#pragma once

#include "sync/approvedlist/HashedName.h"

#include <QList>
#include <QString>
#include <QStringView>

#include <initializer_list>
#include <optional>
#include <utility>
#include <vector>

namespace tarnwell {

// One table of the category list, its sites or its apps: the entry listed under each hashed name. The program holds
// up to 100,000 of them all day, so each takes 12 bytes: the hashed name as the number its digits spell, in
// ascending order to be found by binary search, and beside it the entry packed into 4 bytes, an index into the
// table's distinct categories and the sensitive flag. Copies share the data until one of them is changed, as Qt's
// containers do, so an upload's name filter holds the list without copying it. Reentrant, like those containers.
class HashedNameTable {
public:
    // What the list says of one name.
    struct Entry {
        std::optional<QString> category;
        bool sensitive = true;

        bool operator==(const Entry&) const = default;
    };

    // One step of building a table whole: it sets the key's entry, or removes it.
    struct Change {
        quint64 key;
        // Into the categories the table is built with; none when the entry has no category.
        std::optional<quint32> category;
        bool sensitive;
        bool removes;
    };

    HashedNameTable() = default;
    // Lists each entry in turn, as insert() does.
    HashedNameTable(std::initializer_list<std::pair<QString, Entry>> entries);

    // The table that applying `changes` in their order to an empty table gives, so a later change of a key
    // replaces an earlier one. Its entries name their categories by index into `categories`, which holds each
    // distinct category once and may hold some no entry names.
    static HashedNameTable fromChanges(QList<QString> categories, std::vector<Change> changes);

    // The entry listed under `hashedName`; none when there is none, or when the text is no hashed name.
    std::optional<Entry> entry(QStringView hashedName) const;
    bool contains(QStringView hashedName) const;
    // The same for the hashed name whose digits spell `key`, as nameHash() gives it.
    std::optional<Entry> entry(quint64 key) const;
    bool contains(quint64 key) const;

    // Lists `entry` under `hashedName`, in place of any entry it had. Moves the entries after it: meant for the few
    // entries a test lists; a decoded list is built whole by fromChanges.
    void insert(const QString& hashedName, const Entry& entry);

    qsizetype size() const { return keys_.size(); }
    bool isEmpty() const { return keys_.isEmpty(); }

    // Calls visit(hashedName, entry) for every entry, in ascending order of the names' values.
    template <typename Visit>
    void forEach(Visit visit) const {
        for (qsizetype i = 0; i < keys_.size(); ++i)
            visit(hashedNameText(keys_[i]), entryAt(i));
    }

    // The same names listed with the same entries, however each table was built.
    bool operator==(const HashedNameTable& other) const;

private:
    // The sensitive flag in the lowest bit, above it the category's index plus one; 0 there for no category.
    using PackedEntry = quint32;

    static PackedEntry pack(std::optional<quint32> category, bool sensitive);
    // The position of `key` in keys_, or of the first key above it.
    qsizetype lowerBound(quint64 key) const;
    std::optional<qsizetype> indexOf(quint64 key) const;
    Entry entryAt(qsizetype index) const;

    QList<QString> categories_;
    QList<quint64> keys_;
    // Parallel to keys_.
    QList<PackedEntry> entries_;
};

} // namespace tarnwell
