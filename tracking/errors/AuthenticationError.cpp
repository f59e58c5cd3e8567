#include "tracking/errors/AuthenticationError.h"

#include <QCoreApplication>

namespace tarnwell {

namespace {

// The English message is the translation key; the second text tells translators where it appears.
constexpr struct {
    const char* source;
    const char* comment;
} messages[] = {
    QT_TRANSLATE_NOOP3("AuthenticationError", "Can't reach the server. Check your connection", "Server error"),
    QT_TRANSLATE_NOOP3("AuthenticationError", "No reply from the server. Please try again", "No server response"),
    QT_TRANSLATE_NOOP3("AuthenticationError", "Unexpected server reply. Please try again", "Decode Token Error"),
    QT_TRANSLATE_NOOP3("AuthenticationError", "Couldn't renew authentication token. Please try again later",
                       "Encode refresh Error"),
    QT_TRANSLATE_NOOP3("AuthenticationError", "Couldn't send your login. Please try again", "Encode Login Error"),
    QT_TRANSLATE_NOOP3("AuthenticationError", "Invalid login details", "Invalid Login"),
    QT_TRANSLATE_NOOP3("AuthenticationError", "Login was refused. Please try again later", "Bad Auth Tokens"),
    QT_TRANSLATE_NOOP3("AuthenticationError", "Unexpected server redirect. Try again later", "Blocked Redirect"),
    QT_TRANSLATE_NOOP3("AuthenticationError", "Server unavailable. Please try again soon", "Server error status"),
    QT_TRANSLATE_NOOP3("AuthenticationError", "Login request rejected. Try again later", "Client error status"),
};
static_assert(std::size(messages) == AuthenticationError::requestRejected + 1);

} // namespace

QString AuthenticationError::errorDescription() const {
    const auto& message = messages[case_];
    return QCoreApplication::translate("AuthenticationError", message.source, message.comment);
}

QString AuthenticationError::domain() const {
    return QStringLiteral("AuthenticationError");
}

} // namespace tarnwell
