#pragma once

#include <QString>
#include <QUrl>

#include <functional>
#include <optional>

namespace tarnwell {

// A request of the application that has ended, as the crash and error reporting client records it.
struct FinishedRequest {
    QUrl url;
    QString method;
    // The final reply's status; none when no HTTP reply arrived (no connection, a time-out, a cancellation).
    std::optional<int> statusCode;
};

// Told of every finished request, on the main thread.
using RequestObserver = std::function<void(const FinishedRequest&)>;

} // namespace tarnwell
