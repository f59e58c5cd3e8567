#pragma once

#include <QSet>
#include <QStringList>

#include <optional>

namespace tarnwell {

class UserDefaults;

// The two privacy settings whose master copy is on the service. Each is unset (no value), synced (a value the
// service sent) or pending (a local change, flagged "Unsynced", sent with every upload until a reply confirms it).
namespace privacyKeys {
inline constexpr char shareUnlistedTime[] = "ShareUnlistedTime";
inline constexpr char shareUnlistedTimeUnsynced[] = "ShareUnlistedTimeUnsynced";
inline constexpr char shareUnlistedTimeUnsyncedAccount[] = "ShareUnlistedTimeUnsyncedAccount";
inline constexpr char sensitiveCategoryOptIns[] = "SensitiveCategoryOptIns";
inline constexpr char sensitiveCategoryOptInsUnsynced[] = "SensitiveCategoryOptInsUnsynced";
inline constexpr char sensitiveCategoryOptInsUnsyncedAccount[] = "SensitiveCategoryOptInsUnsyncedAccount";
} // namespace privacyKeys

// Slugs that are never stored, sent or offered.
const QSet<QString>& reservedSensitiveCategorySlugs();

// The stored comma-separated text as a set: empty pieces and reserved slugs dropped, no trimming or case folding.
std::optional<QSet<QString>> sensitiveCategoryOptIns(const std::optional<QString>& stored);
// Stores the slugs without the reserved ones, sorted and joined with ",".
void storeSensitiveCategoryOptIns(const QSet<QString>& slugs, UserDefaults& defaults);
// A switch on the settings page: adds or removes the slug and marks the opt-ins pending.
void setSensitiveCategoryOptIn(const QString& slug, bool enabled, UserDefaults& defaults);
// The pending opt-ins, sorted, or none when nothing is pending. Pending with nothing stored is the empty list.
std::optional<QStringList> unsyncedSensitiveCategoryOptIns(const UserDefaults& defaults);

// Merge the values of a reply. A pending local value is never overwritten; a reply that confirms it clears the flag.
void applyServerShareUnlistedTime(std::optional<bool> value, UserDefaults& defaults);
void applyServerSensitiveCategoryOptIns(const std::optional<QStringList>& slugs, UserDefaults& defaults);

} // namespace tarnwell
