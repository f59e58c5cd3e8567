#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tarnwell {

// The category list as the service sent it, with its entity tag: the content of the on-disk cache. The JSON
// envelope holds "etag" (left out when absent) and "body" (the raw bytes in padded standard base64).
struct CachedApprovedList {
    std::optional<QString> etag;
    QByteArray body;

    QByteArray encode() const;
    // Throws DecodingError when the envelope is not an object, "body" is missing or not valid base64, or either
    // key holds another type ("etag" may be missing or null).
    static CachedApprovedList decode(QByteArrayView json);

    bool operator==(const CachedApprovedList&) const = default;
};

} // namespace tarnwell
