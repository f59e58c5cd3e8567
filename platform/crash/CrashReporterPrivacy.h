#pragma once

#include "platform/crash/CrashReporterOptions.h"
#include "tracking/configuration/Configuration.h"

namespace tarnwell {

// The crash and error reporting client's options as this application sets them: no tracing, and nothing of the
// anonymous unlisted-time report in a breadcrumb or a failed-request report, where it could be tied to the account.
namespace CrashReporterPrivacy {

// Sets the DSN, environment, release, the tracing and failed-request choices and the breadcrumb hook from the
// configuration; every other option keeps the client's default. The configuration must outlive the client.
void configure(CrashReporterOptions& options, const Configuration& configuration);

} // namespace CrashReporterPrivacy

// The before-breadcrumb hook: nothing when the breadcrumb's data has a text "url" containing the path of the
// unlisted-totals URL; in every other case the breadcrumb unchanged.
std::optional<Breadcrumb> filterUnlistedEndpointBreadcrumb(Breadcrumb breadcrumb, const Configuration& configuration);

} // namespace tarnwell
