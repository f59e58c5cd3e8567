/*
 * Keeps the two privacy settings owned by the service in UserDefaults. The opt-ins are stored as
 * one sorted, comma-joined string, and each setting has an "Unsynced" flag. A local edit writes
 * the value and raises the flag. The apply functions merge a reply: they overwrite only when no
 * flag is set, and they clear the flag only when the reply equals the stored value. Reserved slugs
 * are stripped on both read and write.
 */
#include "sync/privacy/PrivacySettings.h"

#include "tracking/configuration/UserDefaults.h"

namespace tarnwell {

namespace {

// A missing flag counts as not pending.
bool isPending(const UserDefaults& defaults, const char* flagKey) {
    return defaults.boolValue(QLatin1String(flagKey)).value_or(false);
}

std::optional<QSet<QString>> storedOptIns(const UserDefaults& defaults) {
    return sensitiveCategoryOptIns(defaults.string(QLatin1String(privacyKeys::sensitiveCategoryOptIns)));
}

QStringList sorted(const QSet<QString>& slugs) {
    QStringList list(slugs.begin(), slugs.end());
    list.sort();
    return list;
}

} // namespace

const QSet<QString>& reservedSensitiveCategorySlugs() {
    static const QSet<QString> slugs{QStringLiteral("hidden")};
    return slugs;
}

std::optional<QSet<QString>> sensitiveCategoryOptIns(const std::optional<QString>& stored) {
    if (!stored)
        return std::nullopt;
    const QStringList pieces = stored->split(u',', Qt::SkipEmptyParts);
    // For example, "a,,hidden,b" splits into "a", "hidden" and "b", since the empty piece is
    // skipped, and then loses "hidden", giving {a, b}. A stored empty string gives an empty set,
    // not no value.
    return QSet<QString>(pieces.begin(), pieces.end()) - reservedSensitiveCategorySlugs();
}

void storeSensitiveCategoryOptIns(const QSet<QString>& slugs, UserDefaults& defaults) {
    defaults.setString(QLatin1String(privacyKeys::sensitiveCategoryOptIns),
                       sorted(slugs - reservedSensitiveCategorySlugs()).join(u','));
}

void setSensitiveCategoryOptIn(const QString& slug, bool enabled, UserDefaults& defaults) {
    // With nothing stored this starts from the empty set, so the first switch stores only that
    // slug.
    QSet<QString> current = storedOptIns(defaults).value_or(QSet<QString>());
    if (enabled)
        current.insert(slug);
    else
        current.remove(slug);
    storeSensitiveCategoryOptIns(current, defaults);
    // The flag is raised even when the set did not change, such as when removing a slug that was
    // never there.
    defaults.setBool(QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsynced), true);
}

std::optional<QStringList> unsyncedSensitiveCategoryOptIns(const UserDefaults& defaults) {
    if (!isPending(defaults, privacyKeys::sensitiveCategoryOptInsUnsynced))
        return std::nullopt;
    return sorted(storedOptIns(defaults).value_or(QSet<QString>()));
}

void applyServerShareUnlistedTime(std::optional<bool> value, UserDefaults& defaults) {
    if (!value)
        return;
    const QString valueKey = QLatin1String(privacyKeys::shareUnlistedTime);
    const std::optional<bool> stored = defaults.boolValue(valueKey);
    // While pending, the reply only confirms and never overwrites. A missing stored value compares
    // as false, so a reply of false confirms it.
    if (isPending(defaults, privacyKeys::shareUnlistedTimeUnsynced)) {
        if (*value == stored.value_or(false))
            defaults.remove(QLatin1String(privacyKeys::shareUnlistedTimeUnsynced));
    } else if (stored != value) {
        defaults.setBool(valueKey, *value);
    }
}

void applyServerSensitiveCategoryOptIns(const std::optional<QStringList>& slugs, UserDefaults& defaults) {
    std::optional<QSet<QString>> received;
    if (slugs)
        received = QSet<QString>(slugs->begin(), slugs->end()) - reservedSensitiveCategorySlugs();
    const std::optional<QSet<QString>> stored = storedOptIns(defaults);
    if (isPending(defaults, privacyKeys::sensitiveCategoryOptInsUnsynced)) {
        // Confirmation needs both a received and a stored set, and they must be equal. A reply
        // without opt-ins leaves the flag raised.
        if (received && stored && *stored == *received)
            defaults.remove(QLatin1String(privacyKeys::sensitiveCategoryOptInsUnsynced));
    } else if (!received) {
        // When nothing is pending and the service sends no opt-ins, the stored opt-ins are
        // removed, so the setting goes back to unset.
        defaults.remove(QLatin1String(privacyKeys::sensitiveCategoryOptIns));
    } else if (stored != received) {
        storeSensitiveCategoryOptIns(*received, defaults);
    }
}

} // namespace tarnwell
