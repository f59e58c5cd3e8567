/*
 * Builds the menu bar's view model from a ServiceSignIn's parts, a manual timer provider and a
 * fake accessibility switch.
 */
#include "tests/ui/harness/MenuBarHarness.h"

namespace tarnwell::testing {

// Every member referenced here is declared before viewModel_, so all of them exist already.
MenuBarHarness::MenuBarHarness(QObject* parent)
    : QObject(parent), viewModel_({.userActivityController = signIn_.tracking,
                                   .account = signIn_.account,
                                   .defaults = signIn_.defaults,
                                   .configuration = *signIn_.configuration,
                                   .timerProvider = timers_,
                                   .desktop = signIn_.desktop.actions(),
                                   .accessibilitySwitch = accessibility_}) {}

} // namespace tarnwell::testing
