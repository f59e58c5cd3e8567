#pragma once

#include <gio/gio.h>

#include <chrono>
#include <functional>

namespace tarnwell {

// One keychain operation's libsecret calls, made with libsecret's asynchronous functions on a main context of the
// calling thread's own and awaited there, all of them within one time-out: a Secret Service that never replies
// fails the operation when the time-out ends, not after D-Bus's 25 seconds for each call. Lives on the stack of one
// thread (the keychain's worker), which it holds until each call ends.
class SecretServiceCall final {
public:
    explicit SecretServiceCall(std::chrono::milliseconds timeout);
    ~SecretServiceCall();
    SecretServiceCall(const SecretServiceCall&) = delete;
    SecretServiceCall& operator=(const SecretServiceCall&) = delete;

    // To pass to every call, so that the time-out ends it.
    GCancellable* cancellable() const { return cancellable_; }
    // Starts a call with `begin(callback, userData)` and turns this thread's context until it has ended; returns its
    // result for the call's finish function. Owned by the caller (g_object_unref).
    GAsyncResult* await(const std::function<void(GAsyncReadyCallback, gpointer)>& begin);
    // Whether the time-out has ended the operation.
    bool hasTimedOut() const { return g_cancellable_is_cancelled(cancellable_); }

private:
    GMainContext* context_;
    GCancellable* cancellable_;
    GSource* timeout_;
};

} // namespace tarnwell
