#include "tests/platform/PacedInput.h"

#include "platform/x11/X11Connection.h"

#include <xcb/xtest.h>

#include <QEventLoop>

#include <cstdlib>

#include <sys/resource.h>

namespace tarnwell::testing {
namespace {

// The key of the letter a in the server's default keyboard map.
constexpr xcb_keycode_t letterKey = 38;

void fakeInput(xcb_connection_t* connection, uint8_t type, uint8_t detail, int16_t x = 0, int16_t y = 0) {
    xcb_test_fake_input(connection, type, detail, XCB_CURRENT_TIME, XCB_NONE, x, y, XCB_NONE);
}

long voluntarySwitchesOfThisThread() {
    rusage usage{};
    ::getrusage(RUSAGE_THREAD, &usage);
    return usage.ru_nvcsw;
}

} // namespace

PacedInput::PacedInput(Kind kind, long steps, std::chrono::microseconds interval)
    : kind_(kind), steps_(steps), interval_(interval) {}

PacedInput::~PacedInput() {
    if (thread_)
        thread_->join();
}

void PacedInput::start(std::function<void()> finished) {
    thread_.emplace([this, finished = std::move(finished)]() mutable { send(std::move(finished)); });
}

void PacedInput::send(std::function<void()> finished) {
    const std::unique_ptr<X11Connection> connection = X11Connection::open();
    xcb_connection_t* c = connection ? connection->get() : nullptr;
    const xcb_query_extension_reply_t* xtest = c ? xcb_get_extension_data(c, &xcb_test_id) : nullptr;
    if (xtest && xtest->present) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
        fakeInput(c, XCB_MOTION_NOTIFY, 0, int16_t(screen->width_in_pixels / 2), int16_t(screen->height_in_pixels / 2));
        const auto start = std::chrono::steady_clock::now();
        for (long step = 0; step < steps_; ++step) {
            if (kind_ == Kind::pointerMotion) {
                // Relative motion; one pixel right, then back.
                fakeInput(c, XCB_MOTION_NOTIFY, 1, step % 2 == 0 ? 1 : -1, 0);
            } else {
                fakeInput(c, XCB_KEY_PRESS, letterKey);
                fakeInput(c, XCB_KEY_RELEASE, letterKey);
            }
            if (interval_.count() == 0) {
                std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
            } else {
                xcb_flush(c);
                std::this_thread::sleep_until(start + (step + 1) * interval_);
            }
            ++sent_;
        }
        std::free(xcb_get_input_focus_reply(c, xcb_get_input_focus(c), nullptr));
    }
    finished();
}

std::optional<long> wakeUpsOfThisThreadWhile(PacedInput& input) {
    QEventLoop loop;
    const long before = voluntarySwitchesOfThisThread();
    input.start([&loop] { QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection); });
    loop.exec();
    const long wakeUps = voluntarySwitchesOfThisThread() - before;
    return input.sentSteps() > 0 ? std::optional(wakeUps) : std::nullopt;
}

} // namespace tarnwell::testing
