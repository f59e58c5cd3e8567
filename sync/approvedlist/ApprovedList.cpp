#include "sync/approvedlist/ApprovedList.h"

#include "sync/DecodingError.h"
#include "sync/approvedlist/HashedName.h"
#include "sync/approvedlist/JsonObjectEvents.h"

#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tarnwell {

namespace {

QString utf8Text(const std::string& utf8) {
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// One of "sites" and "apps" as the last member of that name left it (JSON's last duplicate wins).
struct Table {
    // None while the list has no member of this name.
    std::optional<JsonKind> kind;
    // A key that is not a hashed name means the list is not what it claims to be: the whole list is refused, even
    // when that key's entry would have been dropped. Refused only at the end, so that a missing table is reported
    // ahead of a bad key, as when both tables were checked before either was read.
    bool hasKeyNotHashed = false;
    // What each key's value said, in the order of the text: its entry, or, for a value that is not an entry, that
    // an earlier entry of the same key is dropped. The table is built from them once it is known whole, at its final
    // size: grown entry by entry, it would move every key several times over.
    std::vector<HashedNameTable::Change> records;

    // A later member of the same name replaces everything an earlier one held.
    void restart(JsonKind newKind) {
        kind = newKind;
        hasKeyNotHashed = false;
        records = {};
    }

    // The table, its entries' categories indexed into `categories`; its records go as they are no longer needed.
    HashedNameTable takeTable(const QList<QString>& categories) {
        return HashedNameTable::fromChanges(categories, std::exchange(records, {}));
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
            if (const std::optional<quint64> hashed = hashedNameValue(name); !hashed) {
                table_->hasKeyNotHashed = true;
                member_ = Member::Ignored;
            } else if (table_->hasKeyNotHashed) {
                member_ = Member::Ignored; // the list is refused at the end; its entries no longer matter
            } else {
                entryKey_ = *hashed;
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
            entryCategory_ = slug(text);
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
            entryCategory_.reset();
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
            table_->records.push_back(
                {.key = entryKey_, .category = entryCategory_, .sensitive = entrySensitive_, .removes = false});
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
        // Both tables index into the one list of slugs, which they share.
        list.sites = sites_.takeTable(slugs_);
        list.apps = apps_.takeTable(slugs_);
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
            table_->records.push_back({.key = entryKey_, .category = std::nullopt, .sensitive = true, .removes = true});
            return false;
        case Place::Entry:
            if (member_ == Member::Category)
                entryCategory_.reset();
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

    // A handful of slugs repeat over tens of thousands of entries; each is decoded and kept once, and entries name
    // it by its index among the slugs, for as long as the list is held.
    quint32 slug(const std::string& text) {
        auto found = slugIndices_.find(text);
        if (found == slugIndices_.end()) {
            found = slugIndices_.emplace(text, quint32(slugs_.size())).first;
            slugs_.append(utf8Text(text));
        }
        return found->second;
    }

    Place place_ = Place::List;
    Member member_ = Member::Ignored;
    Table sites_;
    Table apps_;
    // The table being read while in it.
    Table* table_ = nullptr;
    // The key and fields of the entry being read.
    quint64 entryKey_ = 0;
    // Into slugs_; none while the entry has no category.
    std::optional<quint32> entryCategory_;
    bool entrySensitive_ = true;
    QList<ApprovedList::SensitiveCategory> categories_;
    std::optional<QString> categorySlug_;
    std::optional<QString> categoryName_;
    // Each distinct slug once, in the order first met, and its index by its UTF-8 text.
    QList<QString> slugs_;
    std::unordered_map<std::string, quint32> slugIndices_;
};

} // namespace

ApprovedList ApprovedList::decode(QByteArrayView json) {
    ListReader reader;
    return readJsonObjectEvents(json, "Approved list", reader);
}

bool ApprovedList::listsSite(const QString& domain) const {
    return sites.contains(nameHash(domain));
}

bool ApprovedList::listsApp(const QString& bundleIdentifier) const {
    return apps.contains(nameHash(bundleIdentifier));
}

} // namespace tarnwell
