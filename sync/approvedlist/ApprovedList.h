#pragma once

#include "sync/approvedlist/HashedNameTable.h"

#include <QByteArrayView>
#include <QList>
#include <QString>

namespace tarnwell {

// The service's category list of web domains and applications, keyed by hashed names so that it never names
// anything in clear. Decoding is lenient: one malformed entry or category is dropped, not the whole list.
struct ApprovedList {
    using Entry = HashedNameTable::Entry;

    struct SensitiveCategory {
        QString slug;
        QString name;

        bool operator==(const SensitiveCategory&) const = default;
    };

    // Keyed by hashedName() of the domain, respectively of the bundle identifier.
    HashedNameTable sites;
    HashedNameTable apps;
    QList<SensitiveCategory> sensitiveCategories;

    // Throws DecodingError when the JSON is not a list: not an object, "sites" or "apps" missing or not an object,
    // or a key that is not 16 lowercase hex digits ("Approved list isn't keyed by hash").
    static ApprovedList decode(QByteArrayView json);

    // Whether the name is listed at all, whatever its entry says.
    bool listsSite(const QString& domain) const;
    bool listsApp(const QString& bundleIdentifier) const;
};

} // namespace tarnwell
