#pragma once

#include <QString>

namespace tarnwell {

// The key under which the category list lists a domain or a bundle identifier: the first 8 bytes of the SHA-256
// digest of the name's UTF-8 bytes (taken as they are: no trimming, no case folding) as 16 lowercase hex digits.
QString hashedName(const QString& name);

} // namespace tarnwell
