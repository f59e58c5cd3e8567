#pragma once

#include "tracking/services/ErrorLoggerProtocol.h"

#include <memory>

namespace tarnwell {

// The logger that hands errors to the crash and error reporting client. It forwards to the target set below while
// that target lives; before it is set, and in every environment where the client never starts, reports are dropped.
// Main thread only.
std::shared_ptr<ErrorLoggerProtocol> productionErrorLogger();

// Makes the production logger forward to `target` from now on. The logger does not keep the target alive.
void setProductionErrorLoggerTarget(std::weak_ptr<ErrorLoggerProtocol> target);

} // namespace tarnwell
