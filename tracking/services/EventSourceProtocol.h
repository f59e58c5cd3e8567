#pragma once

#include <cstdint>

namespace tarnwell {

// Which input the question covers: the hardware's own view, every device of the session together.
enum class EventSourceState : std::int32_t { hidSystemState = 1 };

using EventType = std::uint32_t;
inline constexpr EventType anyInputEventType = 0xFFFFFFFF;

// The input system's answer to how long the user has been away from keyboard and pointer.
class EventSourceProtocol {
public:
    virtual ~EventSourceProtocol() = default;

    // Seconds since the last input event of the type, as seen in the state.
    virtual double secondsSinceLastEventType(EventSourceState state, EventType eventType) const = 0;
};

} // namespace tarnwell
