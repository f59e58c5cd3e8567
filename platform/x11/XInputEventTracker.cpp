/*
 * Turns raw XInput events into monitor deliveries. Each add or remove of a monitor recomputes the
 * flags the registry wants and selects only the matching raw events on the root. Each raw event
 * that reaches the handler given to XInputRawEvents::open is mapped to one flag and passed to the
 * registry. A key press is delivered only when the server's current modifier map does not list its
 * key code, and a button press only when it is a wheel step.
 */
#include "platform/x11/XInputEventTracker.h"

#include <xcb/xinput.h>

#include <QtGlobal>

#include <algorithm>
#include <cstdlib>

namespace tarnwell {
namespace {

// Buttons 4 to 7 are the wheel's steps up, down, left and right.
bool isWheelButton(uint32_t button) {
    return button >= 4 && button <= 7;
}

} // namespace

XInputEventTracker::XInputEventTracker()
    : rawEvents_(XInputRawEvents::open([this](const XInputRawEvents::Event& event) { handle(event); })) {
    if (!rawEvents_)
        qInfo("No X11 display with XInput 2.1: global input monitors are not available.");
}

std::optional<MonitorToken> XInputEventTracker::addGlobalMonitorForEvents(EventMask mask,
                                                                          std::function<void(EventMaskFlag)> handler) {
    if (!rawEvents_)
        return std::nullopt;
    // Selecting again after adding makes the new monitor's flags take effect: adding a keyDown
    // monitor beside a mouseMoved one selects RAW_MOTION | RAW_KEY_PRESS.
    const MonitorToken token = monitors_.add(mask, std::move(handler));
    selectEvents();
    return token;
}

void XInputEventTracker::removeMonitor(MonitorToken token) {
    // The selection is narrowed only when remove reports true; any other token leaves it as it is.
    if (monitors_.remove(token))
        selectEvents();
}

void XInputEventTracker::selectEvents() {
    const EventMask wanted = monitors_.wantedEvents();
    uint32_t bits = 0;
    if (wanted.testFlag(EventMaskFlag::mouseMoved))
        bits |= XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    if (wanted.testFlag(EventMaskFlag::keyDown))
        bits |= XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS;
    if (wanted.testFlag(EventMaskFlag::scrollWheel))
        bits |= XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS;
    // An empty mask removes the selection: no input is observed while no monitor wants it.
    rawEvents_->select(bits);
}

void XInputEventTracker::handle(const XInputRawEvents::Event& event) {
    switch (event.type) {
    case XCB_INPUT_RAW_MOTION:
        monitors_.deliver(EventMaskFlag::mouseMoved);
        break;
    case XCB_INPUT_RAW_KEY_PRESS:
        // This costs one modifier-map round trip per key press.
        if (!isModifierKey(event.detail))
            monitors_.deliver(EventMaskFlag::keyDown);
        break;
    case XCB_INPUT_RAW_BUTTON_PRESS:
        if (isWheelButton(event.detail))
            monitors_.deliver(EventMaskFlag::scrollWheel);
        break;
    default:
        break;
    }
}

bool XInputEventTracker::isModifierKey(uint32_t keyCode) const {
    xcb_connection_t* connection = rawEvents_->connection();
    std::unique_ptr<xcb_get_modifier_mapping_reply_t, decltype(&std::free)> map(
        xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr), &std::free);
    // When the reply fails, the key counts as no modifier and is delivered as a key down.
    if (!map)
        return false;
    const xcb_keycode_t* keyCodes = xcb_get_modifier_mapping_keycodes(map.get());
    const xcb_keycode_t* end = keyCodes + xcb_get_modifier_mapping_keycodes_length(map.get());
    // The modifier map fills unused slots with 0, so a key code of 0 would otherwise match them.
    return keyCode != 0 && std::find(keyCodes, end, keyCode) != end;
}

} // namespace tarnwell
