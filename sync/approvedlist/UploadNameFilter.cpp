/*
 * Decides whether a site domain or app bundle identifier may go out by name. It hashes the name
 * and looks it up in the matching table of the held list. A sensitive entry passes only when its
 * category is among the opted-in ones.
 */
#include "sync/approvedlist/UploadNameFilter.h"

#include "sync/approvedlist/HashedName.h"

#include <utility>

namespace tarnwell {

UploadNameFilter::UploadNameFilter(std::optional<ApprovedList> approvedList,
                                   QSet<QString> sensitiveCategoriesSentByName)
    : approvedList_(std::move(approvedList)), sensitiveCategoriesSentByName_(std::move(sensitiveCategoriesSentByName)) {
}

bool UploadNameFilter::allowsSite(const QString& domain) const {
    // With no list held, the check short-circuits to false before any table is consulted, so an
    // unlisted name and a missing list answer alike.
    return approvedList_ && allows(approvedList_->sites, domain);
}

bool UploadNameFilter::allowsApp(const QString& bundleIdentifier) const {
    return approvedList_ && allows(approvedList_->apps, bundleIdentifier);
}

bool UploadNameFilter::allows(const HashedNameTable& table, const QString& name) const {
    const std::optional<ApprovedList::Entry> entry = table.entry(nameHash(name));
    if (!entry)
        return false;
    if (!entry->sensitive)
        return true;
    // A sensitive entry without a category could belong to any sensitive category, so no opt-in can cover it.
    return entry->category && sensitiveCategoriesSentByName_.contains(*entry->category);
}

} // namespace tarnwell
