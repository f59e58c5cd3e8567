#pragma once

#include <memory>

namespace tarnwell {

// Tells a coroutine of an object whether that object still exists after a suspension. The object holds a guard as a
// member; its member coroutine takes a watch before its first co_await and tests it after each one, returning at once
// without touching a member when the object has gone meanwhile (a reply, a worker's result or a timer may resume it
// after its owner dropped it). The guard is cleared when it is destroyed with its object; a copied or moved object
// gets a guard of its own. Used on the thread that owns the object.
class LifetimeGuard {
public:
    // Whether the guarded object still exists; cheap to copy into a coroutine frame.
    class Watch {
    public:
        explicit operator bool() const { return !token_.expired(); }

    private:
        friend class LifetimeGuard;
        explicit Watch(std::weak_ptr<const bool> token) : token_(std::move(token)) {}

        std::weak_ptr<const bool> token_;
    };

    LifetimeGuard() = default;
    LifetimeGuard(const LifetimeGuard&) : LifetimeGuard() {}
    LifetimeGuard& operator=(const LifetimeGuard&) { return *this; }

    Watch watch() const { return Watch(token_); }

private:
    std::shared_ptr<const bool> token_ = std::make_shared<const bool>(true);
};

} // namespace tarnwell
