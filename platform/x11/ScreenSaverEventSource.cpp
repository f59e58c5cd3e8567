/*
 * Reports idle time from the MIT-SCREEN-SAVER extension. The constructor keeps the X connection
 * only when the extension is present. Each question sends a synchronous QueryInfo for the root
 * window and turns its milliseconds into seconds.
 */
#include "platform/x11/ScreenSaverEventSource.h"

#include <xcb/screensaver.h>

#include <QtGlobal>

#include <cstdlib>

namespace tarnwell {

ScreenSaverEventSource::ScreenSaverEventSource() : connection_(X11Connection::open()) {
    const xcb_query_extension_reply_t* extension =
        connection_ ? xcb_get_extension_data(connection_->get(), &xcb_screensaver_id) : nullptr;
    if (!extension || !extension->present) {
        qInfo("No X11 display with the MIT-SCREEN-SAVER extension: idle time is not measured.");
        // With the connection dropped, every later question answers 0.
        connection_.reset();
    }
}

double ScreenSaverEventSource::secondsSinceLastEventType(EventSourceState, EventType) const {
    if (!connection_)
        return 0;
    const auto cookie = xcb_screensaver_query_info(connection_->get(), connection_->root());
    std::unique_ptr<xcb_screensaver_query_info_reply_t, decltype(&std::free)> reply(
        xcb_screensaver_query_info_reply(connection_->get(), cookie, nullptr), &std::free);
    // A failed reply also answers 0; 1500 ms gives 1.5.
    return reply ? reply->ms_since_user_input / 1000.0 : 0;
}

} // namespace tarnwell
