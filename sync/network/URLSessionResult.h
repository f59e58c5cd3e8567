#pragma once

#include <QNetworkReply>
#include <QUrl>

#include <optional>

namespace tarnwell {

// The reply that ended a request. A reply over HTTP carries its status code; a refused redirect ends the request
// with the 3xx reply itself.
struct URLResponse {
    QUrl url;
    std::optional<int> statusCode;
    // In the order they arrived.
    QList<std::pair<QByteArray, QByteArray>> headers = {};

    // The first header of that name, compared without regard to case.
    std::optional<QByteArray> header(QByteArrayView name) const {
        for (const auto& [headerName, value] : headers)
            if (headerName.compare(name, Qt::CaseInsensitive) == 0)
                return value;
        return std::nullopt;
    }
};

// The request never got a reply: no connection, a time-out, a cancellation.
struct TransportError {
    QNetworkReply::NetworkError code = QNetworkReply::UnknownNetworkError;
    QString description;
};

// What a finished request hands back: the reply bytes and the reply, or the transport error.
struct URLSessionResult {
    QByteArray data;
    std::optional<URLResponse> response;
    std::optional<TransportError> error;
};

} // namespace tarnwell
