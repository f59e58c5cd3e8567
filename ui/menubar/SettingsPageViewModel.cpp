/*
 * Backs the settings page's privacy switches. It reads both choices from UserDefaults at
 * construction and re-reads one whenever the defaults announce a change to its key. Edits are
 * written straight to the defaults, and the resulting change notification is what updates the
 * switches. The category switches stay disabled until the refresh started by refreshOnAppearance
 * reports success, and a failed refresh leaves them disabled.
 */
#include "ui/menubar/SettingsPageViewModel.h"

#include "sync/privacy/PrivacySettings.h"
#include "tracking/configuration/UserDefaults.h"

#include <QVariantMap>

namespace tarnwell {

namespace {

std::optional<bool> readShareUnlistedTime(const UserDefaults& defaults) {
    // Absent when nothing is stored, which disables the share switch.
    return defaults.boolValue(QLatin1String(privacyKeys::shareUnlistedTime));
}

std::optional<QSet<QString>> readSensitiveOptIns(const UserDefaults& defaults) {
    // None leaves every category switch disabled.
    return sensitiveCategoryOptIns(defaults.string(QLatin1String(privacyKeys::sensitiveCategoryOptIns)));
}

} // namespace

SettingsPageViewModel::SettingsPageViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), sensitiveCategories_(std::move(dependencies.sensitiveCategories)),
      refreshChoices_(std::move(dependencies.refreshChoices)), defaults_(dependencies.defaults),
      onBack_(std::move(dependencies.onBack)), openLink_(std::move(dependencies.openLink)),
      privacyGuideURL_(std::move(dependencies.privacyGuideURL)),
      storedShareUnlistedTime_(readShareUnlistedTime(defaults_)),
      storedSensitiveOptIns_(readSensitiveOptIns(defaults_)) {
    connect(&defaults_, &UserDefaults::changed, this, &SettingsPageViewModel::followStoredSetting);
}

bool SettingsPageViewModel::shareUnlistedTime() const {
    // An unknown value reads as off, and the switch is shown disabled.
    return storedShareUnlistedTime_.value_or(false);
}

bool SettingsPageViewModel::isShareSwitchDisabled() const {
    return !storedShareUnlistedTime_.has_value();
}

QVariantList SettingsPageViewModel::sensitiveCategoryRows() const {
    const bool isDisabled = areCategorySwitchesDisabled();
    QVariantList rows;
    // One row per selectable category, in the order given; all rows share one disabled flag.
    rows.reserve(sensitiveCategories_.size());
    for (const ApprovedList::SensitiveCategory& category : sensitiveCategories_) {
        rows.append(QVariantMap{{QStringLiteral("slug"), category.slug},
                                {QStringLiteral("name"), category.name},
                                {QStringLiteral("isOn"), isOptedIn(category.slug)},
                                {QStringLiteral("isDisabled"), isDisabled}});
    }
    return rows;
}

// Until the service has supplied opt-ins there is nothing to change; until this opening's refresh succeeded the
// stored ones may be stale, and a change made on them would overwrite the service's newer choice.
bool SettingsPageViewModel::areCategorySwitchesDisabled() const {
    return !storedSensitiveOptIns_.has_value() || !sensitiveOptInsAreCurrent_;
}

void SettingsPageViewModel::refreshOnAppearance() {
    QCoro::Task<bool> refresh = refreshChoices_();
    // Called only while this model exists: the page may be dropped before the reply comes.
    QCoro::connect(std::move(refresh), this, [this](bool succeeded) { applyRefreshResult(succeeded); });
}

void SettingsPageViewModel::applyRefreshResult(bool succeeded) {
    // An unchanged result emits nothing.
    if (succeeded == sensitiveOptInsAreCurrent_)
        return;
    sensitiveOptInsAreCurrent_ = succeeded;
    emit sensitiveOptInsAreCurrentChanged();
    // The rows carry isDisabled, so they are announced again too.
    emit sensitiveCategoryRowsChanged();
}

void SettingsPageViewModel::followStoredSetting(const QString& key) {
    // Keys other than the two privacy keys are ignored.
    if (key == QLatin1String(privacyKeys::shareUnlistedTime)) {
        const std::optional<bool> stored = readShareUnlistedTime(defaults_);
        // Emits only when the freshly read value differs from the one remembered.
        if (stored == storedShareUnlistedTime_)
            return;
        storedShareUnlistedTime_ = stored;
        emit shareUnlistedTimeChanged();
    } else if (key == QLatin1String(privacyKeys::sensitiveCategoryOptIns)) {
        std::optional<QSet<QString>> stored = readSensitiveOptIns(defaults_);
        if (stored == storedSensitiveOptIns_)
            return;
        storedSensitiveOptIns_ = std::move(stored);
        emit sensitiveCategoryRowsChanged();
    }
}

void SettingsPageViewModel::setShareUnlistedTime(bool value) {
    // Writes only to the defaults; the switch updates when followStoredSetting hears of the
    // change.
    defaults_.setBool(QLatin1String(privacyKeys::shareUnlistedTime), value);
    // Also sets the companion unsynced flag for this key.
    defaults_.setBool(QLatin1String(privacyKeys::shareUnlistedTimeUnsynced), true);
}

bool SettingsPageViewModel::isOptedIn(const QString& slug) const {
    // No stored opt-ins reads as opted out.
    return storedSensitiveOptIns_ && storedSensitiveOptIns_->contains(slug);
}

void SettingsPageViewModel::setOptIn(const QString& slug, bool value) {
    // Writes through the shared helper; the rows change only by way of followStoredSetting or a
    // refresh result.
    setSensitiveCategoryOptIn(slug, value, defaults_);
}

void SettingsPageViewModel::openPrivacyGuide() {
    openLink_(privacyGuideURL_);
}

void SettingsPageViewModel::back() {
    // The popover drops this model with deleteLater, so it still exists when this call returns.
    onBack_();
}

} // namespace tarnwell
