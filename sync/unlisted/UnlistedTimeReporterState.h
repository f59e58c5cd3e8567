#pragma once

#include "sync/unlisted/UnlistedReport.h"

#include <QByteArrayView>
#include <QDateTime>

#include <map>
#include <optional>
#include <vector>

namespace tarnwell {

// What the unlisted-time reporter keeps between runs: the open tally period, the queue of reports and the send
// schedule. Empty: every date absent and every collection empty.
struct UnlistedTimeReporterState {
    // Start of the open tally period; absent while nothing is tallied.
    std::optional<QDateTime> periodStart = {};
    // Seconds tallied in the open period, by domain and by bundle identifier.
    std::map<QString, double> sites = {};
    std::map<QString, double> apps = {};
    // Reports waiting to be sent, at most one per kind and name.
    std::vector<UnlistedReport> pending = {};
    std::optional<QDateTime> nextSendAt = {};
    // The earliest moment from which tracked time may count.
    std::optional<QDateTime> sharingSince = {};

    bool operator==(const UnlistedTimeReporterState&) const = default;

    // The state file's JSON: dates as seconds since 2001-01-01 00:00:00 UTC, written only when set.
    QByteArray encode() const;
    // Throws DecodingError when a required key is missing, a key holds another type or a date is out of range.
    // Absent or null dates are none; other keys are ignored.
    static UnlistedTimeReporterState decode(QByteArrayView json);
};

} // namespace tarnwell
