#pragma once

#include "tracking/errors/ReportableError.h"

namespace tarnwell {

// A redirect that was refused because it would have changed the origin or the method of a request.
struct BlockedRedirectError final : ReportableError {
    QString fromOrigin;
    QString toOrigin;
    QString fromMethod;
    QString toMethod;
    QString path;
    int statusCode = 0;

    BlockedRedirectError(QString fromOrigin, QString toOrigin, QString fromMethod, QString toMethod, QString path,
                         int statusCode);

    QString domain() const override;
    QVariantMap errorUserInfo() const override;
};

} // namespace tarnwell
