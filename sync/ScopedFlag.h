#pragma once

namespace tarnwell {

// Raises a flag for as long as it lives, and lowers it on every way out of its scope, a thrown error or a destroyed
// coroutine included: a "busy" flag held this way can never stay raised and lock its owner out for good. Used on
// the thread that owns the flag.
class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;
    ~ScopedFlag() { flag_ = false; }

private:
    bool& flag_;
};

} // namespace tarnwell
