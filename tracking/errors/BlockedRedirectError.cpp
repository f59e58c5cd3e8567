#include "tracking/errors/BlockedRedirectError.h"

namespace tarnwell {

BlockedRedirectError::BlockedRedirectError(QString fromOrigin, QString toOrigin, QString fromMethod, QString toMethod,
                                           QString path, int statusCode)
    : fromOrigin(std::move(fromOrigin)), toOrigin(std::move(toOrigin)), fromMethod(std::move(fromMethod)),
      toMethod(std::move(toMethod)), path(std::move(path)), statusCode(statusCode) {}

QString BlockedRedirectError::domain() const {
    return QStringLiteral("BlockedRedirectError");
}

QVariantMap BlockedRedirectError::errorUserInfo() const {
    return {
        {QStringLiteral("From Origin"), fromOrigin},
        {QStringLiteral("To Origin"), toOrigin},
        {QStringLiteral("From Method"), fromMethod},
        {QStringLiteral("To Method"), toMethod},
        {QStringLiteral("Path"), path},
        {QStringLiteral("Status Code"), statusCode},
    };
}

} // namespace tarnwell
