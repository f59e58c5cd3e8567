#pragma once

#include <functional>

namespace tarnwell {

// Runs the work on a later turn of the main thread's event loop, never directly, whichever thread asks.
void postToMainThread(std::function<void()> work);

} // namespace tarnwell
