#include "platform/x11/XInputEventSource.h"

#include <xcb/xinput.h>

#include <QtGlobal>

#include <algorithm>

namespace tarnwell {

XInputEventSource::XInputEventSource(Clock clock)
    : clock_(std::move(clock)), lastInput_(clock_()),
      rawEvents_(XInputRawEvents::open([this](const XInputRawEvents::Event&) { lastInput_ = clock_(); })) {
    if (!rawEvents_) {
        qInfo("No X11 display with XInput 2.1: idle time is not measured.");
        return;
    }
    uint32_t mask = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                    XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                    XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    if (rawEvents_->hasTouchEvents())
        mask |= XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_BEGIN | XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_UPDATE |
                XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_END;
    rawEvents_->select(mask);
}

double XInputEventSource::secondsSinceLastEventType(EventSourceState, EventType) const {
    if (!rawEvents_)
        return 0;
    rawEvents_->sync();
    // A wall clock set back never makes the user more than present.
    return std::max<qint64>(0, lastInput_.msecsTo(clock_())) / 1000.0;
}

} // namespace tarnwell
