/*
 * Implements FocusDesktop on sway with one foot window per open call, kept in order so that a
 * window's number is its index.
 */
#include "platform/wayland/WlrootsDesktop.h"
#include "tests/wayland/FocusDesktop.h"
#include "tests/wayland/FootWindow.h"

#include <vector>

namespace tarnwell::testing {
namespace {

// The test's headless sway (with-sway.sh), with foot windows.
class SwayFocusDesktop final : public FocusDesktop {
public:
    std::unique_ptr<LinuxDesktop> adapters(NotificationCenter& center) override {
        return std::make_unique<WlrootsDesktop>(center);
    }
    bool open(const QString& appId) override {
        // The window is kept even when it fails to show, so later windows keep their numbers.
        return windows_.emplace_back(std::make_unique<FootWindow>(appId))->waitUntilShown();
    }
    // at throws for a number that was never opened.
    bool focus(int window) override { return windows_.at(window)->focus(); }
    bool focusNoWindow() override { return testing::focusNoWindow(); }
    bool close(int window) override { return windows_.at(window)->close(); }

private:
    std::vector<std::unique_ptr<FootWindow>> windows_;
};

} // namespace

std::unique_ptr<FocusDesktop> makeFocusDesktop() {
    return std::make_unique<SwayFocusDesktop>();
}

} // namespace tarnwell::testing
