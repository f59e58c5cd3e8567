#pragma once

#include "tracking/records/UploadNameFilterProtocol.h"

#include <QStringList>
#include <QTimeZone>

#include <memory>
#include <optional>

namespace tarnwell {

// What the upload loop tells the writers of one upload body. Every entry may be absent: an absent (or invalid) time
// zone means the current one, an absent filter allows no name, and absent privacy values are not written.
struct EncodingContext {
    std::optional<QTimeZone> timeZone = {};
    std::shared_ptr<const UploadNameFilterProtocol> uploadNameFilter = {};
    std::optional<bool> shareUnlistedTime = {};
    std::optional<QStringList> sensitiveCategoryOptIns = {};

    // Whether a name may be written in clear; without a filter nothing may.
    bool allowsSite(const QString& domain) const;
    bool allowsApp(const QString& bundleIdentifier) const;
};

} // namespace tarnwell
