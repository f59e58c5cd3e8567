#pragma once

#include "tracking/services/ErrorLoggerProtocol.h"

#include <memory>

namespace tarnwell {

// The logger that hands errors to the crash and error reporting client. Until that client exists, reports go
// nowhere.
std::shared_ptr<ErrorLoggerProtocol> productionErrorLogger();

} // namespace tarnwell
