#include "tracking/records/UserActivity.h"

#include "tracking/records/DataFormatter.h"

namespace tarnwell {

bool wasDelivered(const UserActivityProtocol& record, const EndTimeSnapshot& snapshot) {
    const auto end = record.endTime();
    const auto entry = snapshot.constFind(record.id());
    return end && entry != snapshot.cend() && *entry == *end;
}

UserActivity::UserActivity(QDateTime startTime) : id_(QUuid::createUuid()), startTime_(std::move(startTime)) {}

std::optional<double> UserActivity::duration() const {
    if (!endTime_)
        return std::nullopt;
    return startTime_.msecsTo(*endTime_) / 1000.0;
}

void UserActivity::end(const QDateTime& at) {
    endTime_ = std::max(startTime_, at);
}

QDateTime UserActivity::effectiveEndTime(const QDateTime& now) const {
    return std::max(startTime_, endTime_.value_or(now));
}

UserActivity::JsonFields UserActivity::jsonFields(const EncodingContext& context, const QDateTime& encodingTime) const {
    const QTimeZone zone = DataFormatter::timeZone(context);
    const auto format = [&zone](const QDateTime& date) { return DataFormatter::string(date, zone).toStdString(); };
    // QUuid writes its hexadecimal digits in lower case, as the service expects them.
    return {id_.toByteArray(QUuid::WithoutBraces).toStdString(), format(startTime_),
            format(effectiveEndTime(encodingTime))};
}

nlohmann::ordered_json UserActivity::jsonStartingWithId(const EncodingContext& context,
                                                        const QDateTime& encodingTime) const {
    auto fields = jsonFields(context, encodingTime);
    nlohmann::ordered_json json;
    json["id"] = std::move(fields.id);
    json["start_time"] = std::move(fields.startTime);
    json["end_time"] = std::move(fields.endTime);
    return json;
}

} // namespace tarnwell
