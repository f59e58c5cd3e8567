#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantMap>

namespace tarnwell {

// One step on the way to a report, sent with every later event: for an HTTP request, type and category "http" and
// the data "url", "method" and "status_code".
struct Breadcrumb {
    QString type = {};
    QString category = {};
    QDateTime timestamp = {};
    QVariantMap data = {};

    bool operator==(const Breadcrumb&) const = default;
};

} // namespace tarnwell
