#include "sync/network/ProductionErrorLogger.h"

#include "sync/network/SilentErrorLogger.h"

namespace tarnwell {

std::shared_ptr<ErrorLoggerProtocol> productionErrorLogger() {
    static const auto logger = std::make_shared<SilentErrorLogger>();
    return logger;
}

} // namespace tarnwell
