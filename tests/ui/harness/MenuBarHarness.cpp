#include "tests/ui/harness/MenuBarHarness.h"

#include "tests/support/TestConfiguration.h"

namespace tarnwell::testing {

MenuBarHarness::MenuBarHarness(QObject* parent)
    : QObject(parent), configuration_(testConfiguration(service_.url().toString())),
      auth_(std::make_shared<AuthController>(std::make_shared<InMemoryKeychain>(), defaults_,
                                             std::make_shared<QtURLSession>(), *configuration_)) {
    tracking_.auth = auth_.get();
    viewModel_ = std::make_unique<MenuBarViewModel>(MenuBarViewModel::Dependencies{.userActivityController = tracking_,
                                                                                   .defaults = defaults_,
                                                                                   .configuration = *configuration_,
                                                                                   .timerProvider = timers_,
                                                                                   .desktop = desktop_.actions()});
}

} // namespace tarnwell::testing
