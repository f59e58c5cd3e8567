#pragma once

#include "tracking/records/DataFormatter.h"
#include "tracking/records/EncodingContext.h"
#include "tracking/records/JsonWriter.h"

#include <QDateTime>
#include <QHash>
#include <QUuid>

#include <optional>

namespace tarnwell {

// One upload body while it is written: its JSON text, the context's time zone resolved once, and the filter's
// answer for each name asked once. A name comes back in many records of one body, and each question hashes it.
// Made for one body only, so no answer outlives the filter it came from.
class UploadBodyWriter {
public:
    // `recordCount`, the number of records the body will hold, sizes the text's buffer for records of a usual size
    // (so a full batch is written without growing it) and the table of the sites' answers.
    UploadBodyWriter(EncodingContext context, QDateTime encodingTime, qsizetype recordCount = 0);

    JsonWriter& json() { return json_; }
    // Every open record of the body ends at this time.
    const QDateTime& encodingTime() const { return encodingTime_; }
    // The context's time zone when it holds a valid one, else the system's zone at the writer's creation.
    const QTimeZone& timeZone() const { return dates_.timeZone(); }

    // The context's answers, each name asked once.
    bool allowsSite(const QString& domain);
    bool allowsApp(const QString& bundleIdentifier);

    // The id as lower-case canonical text without braces.
    void id(const QUuid& id);
    // The date as the body writes every date: see DataFormatter.
    void date(const QDateTime& date);

    QByteArray take() { return json_.take(); }

private:
    const EncodingContext context_;
    QDateTime encodingTime_;
    DataFormatter::DateFormatter dates_;
    JsonWriter json_;
    QHash<QString, std::optional<bool>> allowedSites_;
    QHash<QString, std::optional<bool>> allowedApps_;
};

} // namespace tarnwell
