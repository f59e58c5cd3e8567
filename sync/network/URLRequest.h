#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace tarnwell {

// A request to the service as the callers build it: the redirect guard compares its URL and method with those of a
// proposed redirect, and the network session turns it into the platform's request.
struct URLRequest {
    QUrl url = {};
    // A null method counts as none.
    QString httpMethod = {};
    // In the order they were added.
    QList<std::pair<QByteArray, QByteArray>> headers = {};
    int timeoutSeconds = 60;

    void addHeader(QByteArray name, QByteArray value) { headers.append({std::move(name), std::move(value)}); }
};

} // namespace tarnwell
