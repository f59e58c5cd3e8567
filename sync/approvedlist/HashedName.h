#pragma once

#include <QString>
#include <QStringView>

#include <optional>
#include <string_view>

namespace tarnwell {

// The key under which the category list lists a domain or a bundle identifier: the first 8 bytes of the SHA-256
// digest of the name's UTF-8 bytes (taken as they are: no trimming, no case folding) as 16 lowercase hex digits.
QString hashedName(const QString& name);

// The same key as the number its digits spell (those 8 bytes, most significant first), which is how the category
// list holds it: half the size of its text, compared as one word. A look-up by name takes it without writing the
// digits out and reading them back.
quint64 nameHash(const QString& name);

// The number that a hashed name's digits spell. Text of any other form (another length, an uppercase digit, a sign
// or a "0x") is none: it is no hashed name, so nothing can be listed under it.
std::optional<quint64> hashedNameValue(QStringView text);
std::optional<quint64> hashedNameValue(std::string_view text);

// The hashed name whose digits spell `value`: all 16 of them, leading zeros too.
QString hashedNameText(quint64 value);

} // namespace tarnwell
