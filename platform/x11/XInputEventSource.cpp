#include "platform/x11/XInputEventSource.h"

#include <xcb/xinput.h>

#include <QtGlobal>

#include <algorithm>

namespace tarnwell {

XInputEventSource::XInputEventSource(Clock clock)
    : clock_(std::move(clock)), quietSince_(clock_()),
      rawEvents_(XInputRawEvents::open([this](const XInputRawEvents::Event&) { heardInput(); })) {
    if (!rawEvents_) {
        qInfo("No X11 display with XInput 2.1: idle time is not measured.");
        return;
    }
    inputEvents_ = XCB_INPUT_XI_EVENT_MASK_RAW_KEY_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_KEY_RELEASE |
                   XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_RAW_BUTTON_RELEASE |
                   XCB_INPUT_XI_EVENT_MASK_RAW_MOTION;
    if (rawEvents_->hasTouchEvents())
        inputEvents_ |= XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_BEGIN | XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_UPDATE |
                        XCB_INPUT_XI_EVENT_MASK_RAW_TOUCH_END;
    rawEvents_->select(inputEvents_);
}

void XInputEventSource::heardInput() {
    // The events the server sent before it read the deselection still come; they tell nothing new.
    if (hasHeardInput_)
        return;
    hasHeardInput_ = true;
    rawEvents_->select(0);
}

double XInputEventSource::secondsSinceLastEventType(EventSourceState, EventType) const {
    if (!rawEvents_)
        return 0;
    rawEvents_->sync();
    const QDateTime now = clock_();
    if (hasHeardInput_) {
        hasHeardInput_ = false;
        quietSince_ = now;
        rawEvents_->select(inputEvents_);
    }
    // A wall clock set back never makes the user more than present.
    return std::max<qint64>(0, quietSince_.msecsTo(now)) / 1000.0;
}

} // namespace tarnwell
