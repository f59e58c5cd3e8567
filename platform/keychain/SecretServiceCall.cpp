#include "platform/keychain/SecretServiceCall.h"

namespace tarnwell {

SecretServiceCall::SecretServiceCall(std::chrono::milliseconds timeout)
    : context_(g_main_context_new()), cancellable_(g_cancellable_new()),
      timeout_(g_timeout_source_new(guint(timeout.count()))) {
    // Completions of calls started from now on come to this context, which only await() turns.
    g_main_context_push_thread_default(context_);
    g_source_set_callback(
        timeout_,
        [](gpointer cancellable) {
            g_cancellable_cancel(G_CANCELLABLE(cancellable));
            return G_SOURCE_REMOVE;
        },
        cancellable_, nullptr);
    g_source_attach(timeout_, context_);
}

SecretServiceCall::~SecretServiceCall() {
    g_source_destroy(timeout_);
    g_source_unref(timeout_);
    // What the ended calls left queued here (a proxy's clean-up) runs before the context goes.
    while (g_main_context_iteration(context_, FALSE)) {
    }
    g_main_context_pop_thread_default(context_);
    g_object_unref(cancellable_);
    g_main_context_unref(context_);
}

GAsyncResult* SecretServiceCall::await(const std::function<void(GAsyncReadyCallback, gpointer)>& begin) {
    GAsyncResult* result = nullptr;
    begin(
        [](GObject*, GAsyncResult* ended, gpointer slot) {
            *static_cast<GAsyncResult**>(slot) = G_ASYNC_RESULT(g_object_ref(ended));
        },
        &result);
    // A cancelled call still ends through its callback, so the time-out ends this loop too.
    while (!result)
        g_main_context_iteration(context_, TRUE);
    return result;
}

} // namespace tarnwell
