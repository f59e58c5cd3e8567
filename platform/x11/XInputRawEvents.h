#pragma once

#include "platform/x11/X11Connection.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace tarnwell {

// A connection to the X server that receives XInput2 raw events on the root window: the input of every device,
// whichever window it goes to, also while another client grabs the device (XInput 2.1). Raw events come from the
// devices themselves, so nothing a client sends (a screen-saver reset, a synthetic event) is among them. Main thread.
class XInputRawEvents {
public:
    struct Event {
        uint16_t type;   // XCB_INPUT_RAW_*
        uint32_t detail; // the key code or the button; 0 for motion
    };

    // None without a display or XInput 2.1.
    static std::unique_ptr<XInputRawEvents> open(std::function<void(const Event& event)> handler);

    xcb_connection_t* connection() const { return connection_->get(); }
    // Touch events exist from XInput 2.2 on; selecting them from an older server is an error.
    bool hasTouchEvents() const { return hasTouchEvents_; }

    // Receives the events of the XCB_INPUT_XI_EVENT_MASK_RAW_* bits from now on; 0 receives none.
    void select(uint32_t mask);
    // Hands the handler every event the server sent before this call, so an answer given next is up to date.
    void sync();

private:
    XInputRawEvents(std::unique_ptr<X11Connection> connection, uint8_t extensionOpcode, bool hasTouchEvents,
                    std::function<void(const Event&)> handler);
    void handle(const xcb_generic_event_t& event);

    std::unique_ptr<X11Connection> connection_;
    uint8_t extensionOpcode_;
    bool hasTouchEvents_;
    std::function<void(const Event&)> handler_;
};

} // namespace tarnwell
