#pragma once

#include "sync/DecodingError.h"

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
    // The reply's body passed the request's limit (URLRequest::maximumReplyBytes), so its transfer was cut off and
    // `data` is empty. `response` still carries the status and headers: the reply counts as one whose body cannot be
    // decoded, not as a transport failure.
    bool bodyTooLarge = false;

    // The body for a decoder. A body cut off at its limit throws DecodingError, so that a caller's one catch of
    // DecodingError covers it as it covers every other body it cannot read.
    const QByteArray& decodableData() const {
        if (bodyTooLarge)
            throw DecodingError("The reply body is larger than its request reads");
        return data;
    }
};

} // namespace tarnwell
