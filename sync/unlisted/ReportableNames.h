#pragma once

#include <QString>

namespace tarnwell {

// Whether a name can be a public domain or application name worth reporting. Private suffixes, numeric addresses,
// generated identifiers and the system's own placeholders are not: they say nothing about what the user did, and
// some would say too much about the user's network or machine.

// A lower-case dotted name of letters, digits and inner hyphens, not under a reserved or private suffix and not a
// numeric address.
bool isReportableDomain(const QString& domain);
// At least two dot-separated labels of letters, digits, "_" and "-", none of them a UUID, and not a placeholder.
bool isReportableBundleIdentifier(const QString& bundleIdentifier);
// Whether a dot-separated piece is a UUID in its 36-character text form, in either letter case.
bool containsUUIDComponent(const QString& text);

} // namespace tarnwell
