#pragma once

#include "tracking/errors/ReportableError.h"

namespace tarnwell {

// A reply of the service that could not be decoded, as the error reporter receives it.
class ResponseDecodingError final : public ReportableError {
public:
    explicit ResponseDecodingError(QString description) : description_(std::move(description)) {}

    QString domain() const override { return QStringLiteral("DecodingError"); }
    QVariantMap errorUserInfo() const override { return {{QStringLiteral("Description"), description_}}; }

private:
    QString description_;
};

} // namespace tarnwell
