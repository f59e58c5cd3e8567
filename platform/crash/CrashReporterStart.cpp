#include "platform/crash/CrashReporterStart.h"

#include "platform/crash/CrashReporterPrivacy.h"
#include "sync/network/ProductionErrorLogger.h"
#include "sync/network/QtURLSession.h"

namespace tarnwell {

std::shared_ptr<CrashReporter> startCrashReporterIfProduction(const Configuration& configuration) {
    if (configuration.environment() != QLatin1String("Production"))
        return nullptr;
    CrashReporterOptions options;
    CrashReporterPrivacy::configure(options, configuration);
    std::shared_ptr<CrashReporter> reporter = CrashReporter::start(std::move(options));
    if (!reporter)
        return nullptr;

    setProductionErrorLoggerTarget(reporter);
    QtURLSession::setRequestObserver([client = std::weak_ptr(reporter)](const FinishedRequest& request) {
        if (const std::shared_ptr<CrashReporter> reporter = client.lock())
            reporter->requestFinished(request);
    });
    return reporter;
}

} // namespace tarnwell
