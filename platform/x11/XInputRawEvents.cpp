/*
 * Opens a connection of its own and checks that XInput is present at version 2.1 or later, and
 * only then builds the object, which routes that connection's events through handle to the
 * caller's handler. select replaces the root window's raw-event selection for all master devices
 * and flushes it at once. sync lets events that are still due reach the handler first.
 */
#include "platform/x11/XInputRawEvents.h"

#include <xcb/xinput.h>

#include <cstdlib>

namespace tarnwell {
namespace {

// xcb replies are allocated with malloc and must be released with free, which this pointer does on
// every return path.
template <typename Reply>
using ReplyPointer = std::unique_ptr<Reply, decltype(&std::free)>;

} // namespace

std::unique_ptr<XInputRawEvents> XInputRawEvents::open(std::function<void(const Event&)> handler) {
    std::unique_ptr<X11Connection> connection = X11Connection::open();
    if (!connection)
        return nullptr;
    xcb_connection_t* c = connection->get();
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(c, &xcb_input_id);
    if (!extension || !extension->present)
        return nullptr;
    // The server answers with the highest version both sides know, and treats this client as of that version.
    ReplyPointer<xcb_input_xi_query_version_reply_t> version(
        xcb_input_xi_query_version_reply(c, xcb_input_xi_query_version(c, 2, 2), nullptr), &std::free);
    // A missing reply or any version below 2.1 refuses: 2.0 fails, 2.1 passes without touch, and
    // 2.2 passes with touch.
    if (!version || version->major_version < 2 || (version->major_version == 2 && version->minor_version < 1))
        return nullptr;
    const bool hasTouchEvents = version->major_version > 2 || version->minor_version >= 2;
    return std::unique_ptr<XInputRawEvents>(
        new XInputRawEvents(std::move(connection), extension->major_opcode, hasTouchEvents, std::move(handler)));
}

XInputRawEvents::XInputRawEvents(std::unique_ptr<X11Connection> connection, uint8_t extensionOpcode,
                                 bool hasTouchEvents, std::function<void(const Event&)> handler)
    : connection_(std::move(connection)), extensionOpcode_(extensionOpcode), hasTouchEvents_(hasTouchEvents),
      handler_(std::move(handler)) {
    connection_->setEventHandler([this](const xcb_generic_event_t& event) { handle(event); });
}

void XInputRawEvents::select(uint32_t mask) {
    struct {
        xcb_input_event_mask_t header;
        uint32_t bits;
    } selection{{XCB_INPUT_DEVICE_ALL_MASTER, 1}, mask};
    xcb_input_xi_select_events(connection_->get(), connection_->root(), 1, &selection.header);
    // The selection is flushed so it reaches the server now, not with some later request.
    xcb_flush(connection_->get());
}

void XInputRawEvents::sync() {
    connection_->sync();
}

void XInputRawEvents::handle(const xcb_generic_event_t& event) {
    // Masking 0x80 clears the flag that marks events sent by another client, so those are matched
    // by type as well.
    if ((event.response_type & ~0x80) != XCB_GE_GENERIC)
        return;
    const auto& generic = reinterpret_cast<const xcb_ge_generic_event_t&>(event);
    // Generic events of other extensions on this connection are ignored.
    if (generic.extension != extensionOpcode_)
        return;
    // Every raw event starts with the same fields; the device event's detail is where they all keep it.
    const auto& raw = reinterpret_cast<const xcb_input_raw_key_press_event_t&>(event);
    handler_(Event{generic.event_type, raw.detail});
}

} // namespace tarnwell
