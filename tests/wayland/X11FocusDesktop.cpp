#include "platform/x11/X11Desktop.h"
#include "tests/platform/X11TestWindow.h"
#include "tests/wayland/FocusDesktop.h"

#include <vector>

namespace tarnwell::testing {
namespace {

// The test's X server with openbox (tests/platform/with-xvfb.sh), with windows of the test's own clients.
class X11FocusDesktop final : public FocusDesktop {
public:
    std::unique_ptr<LinuxDesktop> adapters(NotificationCenter& center) override {
        return std::make_unique<X11Desktop>(center);
    }
    bool open(const QString& appId) override {
        const QByteArray id = appId.toUtf8();
        windows_.push_back(std::make_unique<X11TestWindow>(X11TestWindow::Properties{id, id, id, false, "window"}));
        return true;
    }
    bool focus(int window) override { return windows_.at(window)->activate(); }
    bool focusNoWindow() override {
        X11TestWindow::announceActiveWindow(XCB_WINDOW_NONE);
        return true;
    }
    // The window goes with its client's connection.
    bool close(int window) override {
        windows_.at(window).reset();
        return true;
    }

private:
    std::vector<std::unique_ptr<X11TestWindow>> windows_;
};

} // namespace

std::unique_ptr<FocusDesktop> makeFocusDesktop() {
    return std::make_unique<X11FocusDesktop>();
}

} // namespace tarnwell::testing
