/*
 * Hands out one process-wide forwarding logger, whose weak target setProductionErrorLoggerTarget
 * can swap at any time.
 */
#include "sync/network/ProductionErrorLogger.h"

namespace tarnwell {

namespace {

class ForwardingErrorLogger final : public ErrorLoggerProtocol {
public:
    void capture(const ReportableError& error) override {
        // The target is locked on each capture, so a target that has gone is skipped instead of
        // called.
        if (const std::shared_ptr<ErrorLoggerProtocol> target = target_.lock())
            target->capture(error);
    }

    std::weak_ptr<ErrorLoggerProtocol> target_;
};

const std::shared_ptr<ForwardingErrorLogger>& forwardingLogger() {
    static const auto logger = std::make_shared<ForwardingErrorLogger>();
    return logger;
}

} // namespace

std::shared_ptr<ErrorLoggerProtocol> productionErrorLogger() {
    return forwardingLogger();
}

// The change reaches every holder of the logger handed out before, since they all share the one
// instance.
void setProductionErrorLoggerTarget(std::weak_ptr<ErrorLoggerProtocol> target) {
    forwardingLogger()->target_ = std::move(target);
}

} // namespace tarnwell
