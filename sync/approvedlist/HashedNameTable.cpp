#include "sync/approvedlist/HashedNameTable.h"

#include <algorithm>
#include <iterator>
#include <utility>

namespace tarnwell {

namespace {

constexpr quint32 sensitiveBit = 1;
constexpr int categoryShift = 1;

} // namespace

HashedNameTable::HashedNameTable(std::initializer_list<std::pair<QString, Entry>> entries) {
    for (const auto& [hashedName, entry] : entries)
        insert(hashedName, entry);
}

HashedNameTable HashedNameTable::fromChanges(QList<QString> categories, std::vector<Change> changes) {
    // Sorted by key, the changes of one key keep their order, so the last of each run is the one that holds.
    std::stable_sort(changes.begin(), changes.end(), [](const Change& a, const Change& b) { return a.key < b.key; });
    auto kept = changes.begin();
    for (auto change = changes.begin(); change != changes.end(); ++change) {
        const auto next = std::next(change);
        const bool isLastOfKey = next == changes.end() || next->key != change->key;
        if (isLastOfKey && !change->removes)
            *kept++ = *change;
    }

    // Allocated once at their final size: the table is never grown.
    HashedNameTable table;
    table.categories_ = std::move(categories);
    const auto size = qsizetype(kept - changes.begin());
    table.keys_.reserve(size);
    table.entries_.reserve(size);
    for (auto change = changes.begin(); change != kept; ++change) {
        table.keys_.append(change->key);
        table.entries_.append(pack(change->category, change->sensitive));
    }
    return table;
}

std::optional<HashedNameTable::Entry> HashedNameTable::entry(QStringView hashedName) const {
    const std::optional<quint64> key = hashedNameValue(hashedName);
    return key ? entry(*key) : std::nullopt;
}

bool HashedNameTable::contains(QStringView hashedName) const {
    const std::optional<quint64> key = hashedNameValue(hashedName);
    return key && contains(*key);
}

std::optional<HashedNameTable::Entry> HashedNameTable::entry(quint64 key) const {
    const std::optional<qsizetype> index = indexOf(key);
    return index ? std::optional(entryAt(*index)) : std::nullopt;
}

bool HashedNameTable::contains(quint64 key) const {
    return indexOf(key).has_value();
}

void HashedNameTable::insert(const QString& hashedName, const Entry& entry) {
    // Anything but a hashed name is a caller's mistake, reported as std::bad_optional_access.
    const quint64 key = hashedNameValue(hashedName).value();
    std::optional<quint32> category;
    if (entry.category) {
        qsizetype found = categories_.indexOf(*entry.category);
        if (found < 0) {
            found = categories_.size();
            categories_.append(*entry.category);
        }
        category = quint32(found);
    }
    const PackedEntry packed = pack(category, entry.sensitive);

    const qsizetype index = lowerBound(key);
    if (index < keys_.size() && keys_[index] == key) {
        entries_[index] = packed;
    } else {
        keys_.insert(index, key);
        entries_.insert(index, packed);
    }
}

bool HashedNameTable::operator==(const HashedNameTable& other) const {
    if (keys_ != other.keys_)
        return false;
    // Compared by their text: two tables may number the same categories differently.
    for (qsizetype i = 0; i < entries_.size(); ++i) {
        if (entryAt(i) != other.entryAt(i))
            return false;
    }
    return true;
}

HashedNameTable::PackedEntry HashedNameTable::pack(std::optional<quint32> category, bool sensitive) {
    // A category list is at most 64 MiB, so it cannot name 2^31 distinct categories.
    Q_ASSERT(!category || *category < (quint32(1) << 31) - 1);
    const quint32 categorySlot = category ? *category + 1 : 0;
    return categorySlot << categoryShift | (sensitive ? sensitiveBit : 0);
}

// Without a branch on the comparisons: the keys are digest bits, so each would be mispredicted half the time.
qsizetype HashedNameTable::lowerBound(quint64 key) const {
    if (keys_.isEmpty())
        return 0;
    const quint64* const keys = keys_.constData();
    const quint64* first = keys;
    qsizetype length = keys_.size();
    // The bound lies in [first, first + length]; each step halves the range.
    while (length > 1) {
        const qsizetype half = length / 2;
        first = first[half] < key ? first + half : first;
        length -= half;
    }
    return first - keys + (*first < key ? 1 : 0);
}

std::optional<qsizetype> HashedNameTable::indexOf(quint64 key) const {
    const qsizetype index = lowerBound(key);
    if (index == keys_.size() || keys_[index] != key)
        return std::nullopt;
    return index;
}

HashedNameTable::Entry HashedNameTable::entryAt(qsizetype index) const {
    const PackedEntry packed = entries_[index];
    const quint32 categorySlot = packed >> categoryShift;
    return Entry{categorySlot == 0 ? std::nullopt : std::optional(categories_[categorySlot - 1]),
                 (packed & sensitiveBit) != 0};
}

} // namespace tarnwell
