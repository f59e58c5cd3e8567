#pragma once

#include "tests/e2e/JsonMember.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

#include <nlohmann/json.hpp>

namespace tarnwell::testing {

// Reading the activity uploads that tools/fake-service received, as the end-to-end tests check them.

// A JSON string as text; empty for anything else.
inline QString text(const nlohmann::json& value) {
    return value.is_string() ? QString::fromStdString(value.get<std::string>()) : QString();
}

// The sessions of an upload's body; none when it has no list of them.
inline const nlohmann::json& sessionsOf(const nlohmann::json& body) {
    static const nlohmann::json none = nlohmann::json::array();
    const nlohmann::json& sessions = member(body, "user_activities");
    return sessions.is_array() ? sessions : none;
}

// A session's start or end, written in the upload's fixed offset from UTC; invalid when it has none.
inline QDateTime sessionTime(const nlohmann::json& body, const nlohmann::json& session, const char* key) {
    const QDateTime written = QDateTime::fromString(text(member(session, key)), QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    const nlohmann::json& offset = member(body, "timezone_offset");
    if (!written.isValid() || !offset.is_number_integer())
        return {};
    return QDateTime(written.date(), written.time(), QTimeZone(offset.get<int>()));
}

// Now, without the part of a second that the uploads' times leave out.
inline QDateTime wholeSecondNow() {
    return QDateTime::fromSecsSinceEpoch(QDateTime::currentSecsSinceEpoch());
}

} // namespace tarnwell::testing
