#pragma once

#include "sync/LifetimeGuard.h"

namespace tarnwell {

// Raises a flag for as long as it lives, and lowers it on every way out of its scope, a thrown error or a destroyed
// coroutine included: a "busy" flag held this way can never stay raised and lock its owner out for good. The flag is
// a member of the object `owner` watches: a coroutine holding it may end after that object has gone, and then there
// is no flag left to lower. Used on the thread that owns the flag.
class ScopedFlag {
public:
    ScopedFlag(bool& flag, LifetimeGuard::Watch owner) : flag_(flag), owner_(std::move(owner)) { flag_ = true; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;
    ~ScopedFlag() {
        if (owner_)
            flag_ = false;
    }

private:
    bool& flag_;
    LifetimeGuard::Watch owner_;
};

} // namespace tarnwell
