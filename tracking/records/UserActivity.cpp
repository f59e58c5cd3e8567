#include "tracking/records/UserActivity.h"

#include "tracking/records/DataFormatter.h"
#include "tracking/records/UploadBodyWriter.h"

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

void UserActivity::writeId(UploadBodyWriter& body) const {
    body.json().key("id");
    body.id(id_);
}

void UserActivity::writeTimes(UploadBodyWriter& body) const {
    body.json().key("start_time");
    body.date(startTime_);
    body.json().key("end_time");
    body.date(effectiveEndTime(body.encodingTime()));
}

} // namespace tarnwell
