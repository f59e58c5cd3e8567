#pragma once

#include "platform/crash/CrashReporterOptions.h"
#include "platform/crash/EnvelopeSender.h"
#include "sync/network/FinishedRequest.h"
#include "tracking/services/Clock.h"
#include "tracking/services/ErrorLoggerProtocol.h"

#include <deque>
#include <memory>

namespace tarnwell {

// The crash and error reporting client: each captured error becomes an event (type, message, user information,
// environment, release and the recent breadcrumbs) that its sender delivers to the intake later. It keeps a
// breadcrumb of every finished request of the application and reports the requests that the server failed. It
// sends nothing for tracing. Main thread only.
class CrashReporter final : public ErrorLoggerProtocol {
public:
    static constexpr qsizetype maxBreadcrumbs = 100;

    // The started client, or nullptr when the DSN cannot be read (logged, without the DSN).
    static std::unique_ptr<CrashReporter> start(CrashReporterOptions options, Clock now = systemNow);

    // Builds the error's event and queues it; returns at once.
    void capture(const ReportableError& error) override;
    // Passes the breadcrumb through the before-breadcrumb hook and keeps what comes back, with the latest ones.
    void addBreadcrumb(Breadcrumb breadcrumb);
    // The request's breadcrumb; and an event of its own when the server answered with 500 to 599 and its URL matches
    // a failed-request target.
    void requestFinished(const FinishedRequest& request);

private:
    CrashReporter(CrashReporterOptions options, CrashReportingDSN dsn, Clock now);

    // Fills the event's id, time, environment, release and breadcrumbs, then queues it.
    void captureEvent(CrashEvent event);
    bool isFailedRequestTarget(const QString& url) const;

    CrashReporterOptions options_;
    Clock now_;
    std::deque<Breadcrumb> breadcrumbs_;
    EnvelopeSender sender_;
};

} // namespace tarnwell
