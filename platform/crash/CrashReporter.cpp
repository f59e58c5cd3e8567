#include "platform/crash/CrashReporter.h"

#include <QUuid>

#include <algorithm>

namespace tarnwell {

std::unique_ptr<CrashReporter> CrashReporter::start(CrashReporterOptions options, Clock now) {
    std::optional<CrashReportingDSN> dsn = CrashReportingDSN::parse(options.dsn);
    if (!dsn) {
        qWarning("The crash reporting DSN cannot be read: errors are not reported.");
        return nullptr;
    }
    return std::unique_ptr<CrashReporter>(new CrashReporter(std::move(options), std::move(*dsn), std::move(now)));
}

CrashReporter::CrashReporter(CrashReporterOptions options, CrashReportingDSN dsn, Clock now)
    : options_(std::move(options)), now_(now), sender_({.dsn = std::move(dsn), .now = std::move(now)}) {}

void CrashReporter::capture(const ReportableError& error) {
    // No error type carries a message of its own; the event's message names the failed operation's error type.
    captureEvent({.exceptionType = error.domain(),
                  .exceptionValue = QStringLiteral("The operation could not be completed (%1)").arg(error.domain()),
                  .extra = error.errorUserInfo()});
}

void CrashReporter::addBreadcrumb(Breadcrumb breadcrumb) {
    std::optional<Breadcrumb> kept =
        options_.beforeBreadcrumb ? options_.beforeBreadcrumb(std::move(breadcrumb)) : std::move(breadcrumb);
    if (!kept)
        return;
    if (std::ssize(breadcrumbs_) == maxBreadcrumbs)
        breadcrumbs_.pop_front();
    breadcrumbs_.push_back(std::move(*kept));
}

void CrashReporter::requestFinished(const FinishedRequest& request) {
    const QString url = request.url.toString();
    QVariantMap data{{QStringLiteral("url"), url}, {QStringLiteral("method"), request.method}};
    if (request.statusCode)
        data.insert(QStringLiteral("status_code"), *request.statusCode);
    addBreadcrumb({.type = QStringLiteral("http"),
                   .category = QStringLiteral("http"),
                   .timestamp = now_(),
                   .data = std::move(data)});

    const int status = request.statusCode.value_or(0);
    if (status < 500 || status > 599 || !isFailedRequestTarget(url))
        return;
    captureEvent({.exceptionType = QStringLiteral("HTTPClientError"),
                  .exceptionValue = QStringLiteral("HTTP Client Error with status code: %1").arg(status),
                  .failedRequest = CrashEvent::FailedRequest{url, request.method, status}});
}

bool CrashReporter::isFailedRequestTarget(const QString& url) const {
    return std::ranges::any_of(options_.failedRequestTargets,
                               [&url](const QRegularExpression& target) { return target.match(url).hasMatch(); });
}

void CrashReporter::captureEvent(CrashEvent event) {
    event.eventId = QString::fromLatin1(QUuid::createUuid().toByteArray(QUuid::Id128));
    event.timestamp = now_();
    event.environment = options_.environment;
    event.release = options_.releaseName;
    event.breadcrumbs = QList<Breadcrumb>(breadcrumbs_.begin(), breadcrumbs_.end());
    sender_.enqueue(std::move(event));
}

} // namespace tarnwell
