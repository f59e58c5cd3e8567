#include "sync/approvedlist/ApprovedList.h"

#include "sync/DecodingError.h"
#include "sync/DecodeJsonObject.h"
#include "sync/approvedlist/HashedName.h"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <unordered_map>

namespace tarnwell {

namespace {

// The list is only ever read, and it holds one object per listed name: the ordered variant's linear key lookup
// would make parsing a large list quadratic.
using Json = nlohmann::json;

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

const Json& requiredObject(const Json& list, const char* key) {
    const auto it = list.find(key);
    if (it == list.end())
        throw DecodingError(std::string("Approved list has no \"") + key + "\" key");
    if (!it->is_object())
        throw DecodingError(std::string("Approved list \"") + key + "\" is not an object but " + it->type_name());
    return *it;
}

QString stringValue(const Json& string) {
    const auto& utf8 = string.get_ref<const Json::string_t&>();
    return QString::fromUtf8(utf8.data(), qsizetype(utf8.size()));
}

// A handful of slugs repeat over tens of thousands of entries; sharing one string per slug saves an allocation per
// entry while decoding and for as long as the list is held. The views point into the parsed document.
using SlugCache = std::unordered_map<std::string_view, QString>;

// A malformed field is defaulted rather than failing: one odd entry must not cost the user the whole list.
ApprovedList::Entry decodeEntry(const Json& object, SlugCache& slugs) {
    ApprovedList::Entry entry;
    if (const auto category = object.find("category"); category != object.end() && category->is_string()) {
        const auto [slug, added] = slugs.try_emplace(category->get_ref<const Json::string_t&>());
        if (added)
            slug->second = stringValue(*category);
        entry.category = slug->second;
    }
    if (const auto sensitive = object.find("sensitive"); sensitive != object.end() && sensitive->is_boolean())
        entry.sensitive = sensitive->get<bool>();
    return entry;
}

// A key that is not a hashed name means the list is not what it claims to be: the whole list is refused, even
// when that key's entry would have been dropped. Callers check that both tables are objects before either table
// is read, so a missing table is reported ahead of a bad key.
QHash<QString, ApprovedList::Entry> decodeTable(const Json& table, SlugCache& slugs) {
    QHash<QString, ApprovedList::Entry> entries;
    entries.reserve(qsizetype(table.size()));
    for (const auto& [key, value] : table.items()) {
        if (!isHashedName(key))
            throw DecodingError("Approved list isn't keyed by hash");
        if (value.is_object())
            entries.insert(QString::fromLatin1(key.data(), qsizetype(key.size())), decodeEntry(value, slugs));
    }
    return entries;
}

QList<ApprovedList::SensitiveCategory> decodeSensitiveCategories(const Json& list) {
    QList<ApprovedList::SensitiveCategory> categories;
    const auto array = list.find("sensitive_categories");
    if (array == list.end() || !array->is_array())
        return categories;
    for (const Json& element : *array) {
        if (!element.is_object())
            continue;
        const auto slug = element.find("slug");
        const auto name = element.find("name");
        if (slug == element.end() || !slug->is_string() || name == element.end() || !name->is_string())
            continue;
        categories.append({stringValue(*slug), stringValue(*name)});
    }
    return categories;
}

} // namespace

ApprovedList ApprovedList::decode(QByteArrayView json) {
    return decodeJsonObject<Json>(json, "Approved list", [](const Json& list) {
        const Json& sites = requiredObject(list, "sites");
        const Json& apps = requiredObject(list, "apps");

        SlugCache slugs;
        ApprovedList result;
        result.sites = decodeTable(sites, slugs);
        result.apps = decodeTable(apps, slugs);
        result.sensitiveCategories = decodeSensitiveCategories(list);
        return result;
    });
}

bool ApprovedList::listsSite(const QString& domain) const {
    return sites.contains(hashedName(domain));
}

bool ApprovedList::listsApp(const QString& bundleIdentifier) const {
    return apps.contains(hashedName(bundleIdentifier));
}

} // namespace tarnwell
