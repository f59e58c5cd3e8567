#pragma once

#include "platform/crash/CrashReporter.h"
#include "tracking/configuration/Configuration.h"

#include <memory>

namespace tarnwell {

// Starts the crash and error reporting client, configured by CrashReporterPrivacy, when the configuration's
// environment is exactly "Production"; only then is the DSN read. The started client receives the reports of
// productionErrorLogger() and sees every finished request of the application's network sessions for as long as the
// returned pointer lives: the composition root keeps it for the life of the process. Returns nullptr when the client
// was not started. The configuration must outlive the client. Main thread.
std::shared_ptr<CrashReporter> startCrashReporterIfProduction(const Configuration& configuration);

} // namespace tarnwell
