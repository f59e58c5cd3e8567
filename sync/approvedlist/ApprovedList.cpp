#include "sync/approvedlist/ApprovedList.h"

#include "sync/DecodingError.h"
#include "sync/approvedlist/HashedName.h"
#include "sync/approvedlist/JsonObjectEvents.h"

#include <algorithm>
#include <array>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwell {

namespace {

constexpr std::size_t hashedNameLength = 16;

bool isHashedName(std::string_view key) {
    if (key.size() != hashedNameLength)
        return false;
    for (const char c : key) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    }
    return true;
}

QString utf8Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

using HashedNameBytes = std::array<char, hashedNameLength>;

// One of "sites" and "apps" as the last member of that name left it (JSON's last duplicate wins).
struct Table {
    // One key of the table and what its value said, in the order of the text.
    struct Record {
        HashedNameBytes key;
        // Into the slug cache; none when the entry has no category.
        const QString* category;
        bool sensitive;
        // False for a value that is not an entry, which drops an earlier entry of the same key.
        bool isEntry;
    };

    // None while the list has no member of this name.
    std::optional<JsonKind> kind;
    // A key that is not a hashed name means the list is not what it claims to be: the whole list is refused, even
    // when that key's entry would have been dropped. Refused only at the end, so that a missing table is reported
    // ahead of a bad key, as when both tables were checked before either was read.
    bool hasKeyNotHashed = false;
    // The hash is built once the table is known whole, at its final size: grown entry by entry, it would move every
    // key several times over, each move a cache miss.
    std::vector<Record> records;

    // A later member of the same name replaces everything an earlier one held.
    void restart(JsonKind newKind) {
        kind = newKind;
        hasKeyNotHashed = false;
        records = {};
    }

    // The table's entries; its records go as they are no longer needed.
    QHash<QString, ApprovedList::Entry> takeEntries() {
        const std::vector<Record> taken = std::exchange(records, {});
        QHash<QString, ApprovedList::Entry> entries;
        entries.reserve(qsizetype(taken.size()));
        for (const Record& record : taken) {
            QString key = QString::fromLatin1(record.key.data(), qsizetype(record.key.size()));
            // Each record replaces what an earlier one of the same key set.
            if (!record.isEntry)
                entries.remove(key);
            else
                entries.emplace(std::move(key),
                                ApprovedList::Entry{record.category ? std::optional(*record.category) : std::nullopt,
                                                    record.sensitive});
        }
        return entries;
    }

    void require(const char* name) const {
        if (!kind)
            throw DecodingError(std::string("Approved list has no \"") + name + "\" key");
        if (*kind != JsonKind::Object)
            throw DecodingError(std::string("Approved list \"") + name + "\" is not an object but " +
                                jsonKindName(*kind));
    }
};

// Takes the list's parse events into its tables as they come. Where it is (`place_`) and which member the next value
// belongs to (`member_`) say what a value means; everything else is skipped unread. Leniency: a malformed entry or
// category is dropped, a malformed field is defaulted, unknown members are ignored; a duplicate member counts only
// as its last occurrence, so each occurrence replaces what the one before it set.
class ListReader {
public:
    void key(const std::string& name) {
        switch (place_) {
        case Place::List:
            member_ = name == "sites"                  ? Member::Sites
                      : name == "apps"                 ? Member::Apps
                      : name == "sensitive_categories" ? Member::SensitiveCategories
                                                       : Member::Ignored;
            break;
        case Place::Table:
            if (!isHashedName(name)) {
                table_->hasKeyNotHashed = true;
                member_ = Member::Ignored;
            } else if (table_->hasKeyNotHashed) {
                member_ = Member::Ignored; // the list is refused at the end; its entries no longer matter
            } else {
                std::copy(name.begin(), name.end(), entryKey_.begin());
                member_ = Member::Entry;
            }
            break;
        case Place::Entry:
            member_ = name == "category" ? Member::Category : name == "sensitive" ? Member::Sensitive : Member::Ignored;
            break;
        case Place::Category:
            member_ = name == "slug" ? Member::Slug : name == "name" ? Member::Name : Member::Ignored;
            break;
        case Place::Categories:
            break; // arrays have no keys
        }
    }

    void scalar(JsonKind kind) { (void)value(kind); }

    void boolean(bool flag) {
        if (place_ == Place::Entry && member_ == Member::Sensitive)
            entrySensitive_ = flag;
        else
            (void)value(JsonKind::Boolean);
    }

    void string(const std::string& text) {
        if (place_ == Place::Entry && member_ == Member::Category)
            entryCategory_ = &slug(text);
        else if (place_ == Place::Category && member_ == Member::Slug)
            categorySlug_ = utf8Text(text);
        else if (place_ == Place::Category && member_ == Member::Name)
            categoryName_ = utf8Text(text);
        else
            (void)value(JsonKind::String);
    }

    bool enter(JsonKind kind) {
        if (!value(kind))
            return false;
        switch (place_) {
        case Place::List:
            if (member_ == Member::SensitiveCategories) {
                place_ = Place::Categories;
            } else {
                table_ = member_ == Member::Sites ? &sites_ : &apps_;
                place_ = Place::Table;
            }
            break;
        case Place::Table:
            entryCategory_ = nullptr;
            entrySensitive_ = true;
            place_ = Place::Entry;
            break;
        case Place::Categories:
            categorySlug_.reset();
            categoryName_.reset();
            place_ = Place::Category;
            break;
        case Place::Entry:
        case Place::Category:
            break; // value() enters nothing here
        }
        return true;
    }

    void leave() {
        switch (place_) {
        case Place::Table:
        case Place::Categories:
            place_ = Place::List;
            break;
        case Place::Entry:
            table_->records.push_back({entryKey_, entryCategory_, entrySensitive_, true});
            place_ = Place::Table;
            break;
        case Place::Category:
            if (categorySlug_ && categoryName_)
                categories_.append({std::move(*categorySlug_), std::move(*categoryName_)});
            place_ = Place::Categories;
            break;
        case Place::List:
            break; // the top-level object is not entered
        }
    }

    ApprovedList finish() {
        sites_.require("sites");
        apps_.require("apps");
        if (sites_.hasKeyNotHashed || apps_.hasKeyNotHashed)
            throw DecodingError("Approved list isn't keyed by hash");
        ApprovedList list;
        list.sites = sites_.takeEntries();
        list.apps = apps_.takeEntries();
        list.sensitiveCategories = std::move(categories_);
        return list;
    }

private:
    enum class Place { List, Table, Entry, Categories, Category };
    enum class Member { Ignored, Sites, Apps, SensitiveCategories, Entry, Category, Sensitive, Slug, Name };

    // Applies a value of any type but the ones string() and boolean() take themselves; returns whether a container
    // of this kind is to be entered.
    bool value(JsonKind kind) {
        switch (place_) {
        case Place::List:
            if (member_ == Member::Sites || member_ == Member::Apps) {
                (member_ == Member::Sites ? sites_ : apps_).restart(kind);
                return kind == JsonKind::Object;
            }
            if (member_ == Member::SensitiveCategories) {
                categories_.clear();
                return kind == JsonKind::Array;
            }
            return false;
        case Place::Table:
            if (member_ != Member::Entry)
                return false;
            if (kind == JsonKind::Object)
                return true;
            // Only an object is an entry: a later value of another type drops an earlier entry of that key.
            table_->records.push_back({entryKey_, nullptr, true, false});
            return false;
        case Place::Entry:
            if (member_ == Member::Category)
                entryCategory_ = nullptr;
            else if (member_ == Member::Sensitive)
                entrySensitive_ = true;
            return false;
        case Place::Categories:
            return kind == JsonKind::Object;
        case Place::Category:
            if (member_ == Member::Slug)
                categorySlug_.reset();
            else if (member_ == Member::Name)
                categoryName_.reset();
            return false;
        }
        return false;
    }

    // A handful of slugs repeat over tens of thousands of entries; sharing one string per slug saves an allocation
    // per entry while decoding and for as long as the list is held. The strings stay where they are as the cache
    // grows, so entries point at them until the tables are built.
    const QString& slug(const std::string& text) {
        auto found = slugs_.find(text);
        if (found == slugs_.end())
            found = slugs_.emplace(text, utf8Text(text)).first;
        return found->second;
    }

    Place place_ = Place::List;
    Member member_ = Member::Ignored;
    Table sites_;
    Table apps_;
    // The table being read while in it.
    Table* table_ = nullptr;
    // The key and fields of the entry being read.
    HashedNameBytes entryKey_{};
    const QString* entryCategory_ = nullptr;
    bool entrySensitive_ = true;
    QList<ApprovedList::SensitiveCategory> categories_;
    std::optional<QString> categorySlug_;
    std::optional<QString> categoryName_;
    std::unordered_map<std::string, QString> slugs_;
};

} // namespace

ApprovedList ApprovedList::decode(QByteArrayView json) {
    ListReader reader;
    return readJsonObjectEvents(json, "Approved list", reader);
}

bool ApprovedList::listsSite(const QString& domain) const {
    return sites.contains(hashedName(domain));
}

bool ApprovedList::listsApp(const QString& bundleIdentifier) const {
    return apps.contains(hashedName(bundleIdentifier));
}

} // namespace tarnwell
