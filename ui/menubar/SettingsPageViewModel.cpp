// Stub: replaced by the settings page's implementation.
#include "ui/menubar/SettingsPageViewModel.h"

namespace tarnwell {

SettingsPageViewModel::SettingsPageViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), defaults_(dependencies.defaults) {}
bool SettingsPageViewModel::shareUnlistedTime() const { return false; }
bool SettingsPageViewModel::isShareSwitchDisabled() const { return true; }
QVariantList SettingsPageViewModel::sensitiveCategoryRows() const { return {}; }
void SettingsPageViewModel::refreshOnAppearance() {}
void SettingsPageViewModel::setShareUnlistedTime(bool) {}
bool SettingsPageViewModel::isOptedIn(const QString&) const { return false; }
void SettingsPageViewModel::setOptIn(const QString&, bool) {}
void SettingsPageViewModel::openPrivacyGuide() {}
void SettingsPageViewModel::back() {}

} // namespace tarnwell
