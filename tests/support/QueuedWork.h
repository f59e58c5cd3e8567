#pragma once

namespace tarnwell::testing {

// Runs the work queued onto the main thread so far, then what that work queued in turn, until none is left.
void runQueuedWork();

} // namespace tarnwell::testing
