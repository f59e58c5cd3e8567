// Stub: replaced by the main page's implementation.
#include "ui/menubar/MainPageViewModel.h"

#include "tracking/services/TimerProviderProtocol.h"

namespace tarnwell {

MainPageViewModel::MainPageViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), statsStore_(dependencies.statsStore), permissionStore_(dependencies.permissionStore),
      defaults_(dependencies.defaults), configuration_(dependencies.configuration),
      timerProvider_(dependencies.timerProvider) {}
MainPageViewModel::~MainPageViewModel() = default;
QString MainPageViewModel::username() const { return {}; }
bool MainPageViewModel::isConnectionActive() const { return true; }
QString MainPageViewModel::statusText() const { return {}; }
bool MainPageViewModel::showsLogInLink() const { return false; }
QVariantList MainPageViewModel::automationWarnings() const { return {}; }
QString MainPageViewModel::screenTimePrimaryText() const { return {}; }
double MainPageViewModel::screenTimeRingProgress() const { return 0; }
QString MainPageViewModel::screenTimeSubtitleText() const { return {}; }
QString MainPageViewModel::toolsPrimaryText() const { return {}; }
double MainPageViewModel::toolsRingProgress() const { return 0; }
QString MainPageViewModel::toolsSubtitleText() const { return {}; }
QString MainPageViewModel::suggestionsTitleText() const { return {}; }
double MainPageViewModel::suggestionsRingProgress() const { return 0; }
QString MainPageViewModel::suggestionsBreakdownText() const { return {}; }
void MainPageViewModel::setTimelineRunning(bool) {}
QUrl MainPageViewModel::rootURL() const { return {}; }
QUrl MainPageViewModel::hushletSettingsURL() const { return {}; }
QUrl MainPageViewModel::suggestionsURL() const { return {}; }
void MainPageViewModel::openAndCloseMenu(const QUrl&) {}
void MainPageViewModel::logOut() {}
void MainPageViewModel::openAutomationSettings() {}
void MainPageViewModel::refreshFooter() {}

} // namespace tarnwell
