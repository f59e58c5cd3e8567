#include "platform/x11/XInputEventTracker.h"

#include "tracking/services/ObserverList.h"

#include <xcb/xinput.h>

#include <QtGlobal>

#include <cstdlib>
#include <vector>

namespace tarnwell {
namespace {

bool supportsRawEventsWhileGrabbed(xcb_connection_t* connection) {
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_input_id);
    if (!extension || !extension->present)
        return false;
    std::unique_ptr<xcb_input_xi_query_version_reply_t, decltype(&std::free)> version(
        xcb_input_xi_query_version_reply(connection, xcb_input_xi_query_version(connection, 2, 1), nullptr),
        &std::free);
    return version && (version->major_version > 2 || (version->major_version == 2 && version->minor_version >= 1));
}

// Buttons 4 to 7 are the wheel's steps up, down, left and right.
bool isWheelButton(uint32_t button) {
    return button >= 4 && button <= 7;
}

} // namespace

XInputEventTracker::XInputEventTracker() : connection_(X11Connection::open()) {
    if (!connection_ || !supportsRawEventsWhileGrabbed(connection_->get())) {
        qInfo("No X11 display with XInput 2.1: global input monitors are not available.");
        connection_.reset();
        return;
    }
    extensionOpcode_ = xcb_get_extension_data(connection_->get(), &xcb_input_id)->major_opcode;
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
}

std::optional<MonitorToken> XInputEventTracker::addGlobalMonitorForEvents(EventMask mask,
                                                                          std::function<void(EventMaskFlag)> handler) {
    if (!connection_)
        return std::nullopt;
    const MonitorToken token = nextToken_++;
    monitors_.emplace(token, Monitor{mask, std::move(handler)});
    selectEvents();
    return token;
}

void XInputEventTracker::removeMonitor(MonitorToken token) {
    if (monitors_.erase(token) > 0)
        selectEvents();
}

void XInputEventTracker::selectEvents() {
    EventMask wanted;
    for (const auto& [token, monitor] : monitors_)
        wanted |= monitor.mask;
    struct {
        xcb_input_event_mask_t header;
        uint32_t bits;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, 0};
    if (wanted.testFlag(EventMaskFlag::mouseMoved))
        selection.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    if (wanted.testFlag(EventMaskFlag::keyDown))
        selection.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS;
    if (wanted.testFlag(EventMaskFlag::scrollWheel))
        selection.bits |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    // An empty mask removes the selection: no input is observed while no monitor wants it.
    xcb_input_xi_select_events(connection_->get(), connection_->root(), 1, &selection.header);
    xcb_flush(connection_->get());
}

void XInputEventTracker::handle(const xcb_generic_event_t& event) {
    if ((event.response_type & ~0x80) != XCB_GE_GENERIC)
        return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    if (generic.extension != extensionOpcode_)
        return;
    switch (generic.event_type) {
    case XCB_INPUT_RAW_MOTION:
        deliver(EventMaskFlag::mouseMoved);
        break;
    case XCB_INPUT_RAW_KEY_PRESS:
        deliver(EventMaskFlag::keyDown);
        break;
    case XCB_INPUT_RAW_BUTTON_PRESS:
        if (isWheelButton(reinterpret_cast<const xcb_input_raw_button_press_event_t&>(event).detail))
            deliver(EventMaskFlag::scrollWheel);
        break;
    default:
        break;
    }
}

void XInputEventTracker::deliver(EventMaskFlag event) {
    callObservers(
        monitors_, [event](const Monitor& monitor) { return monitor.mask.testFlag(event); },
        [event](const Monitor& monitor) { monitor.handler(event); });
}

} // namespace tarnwell
