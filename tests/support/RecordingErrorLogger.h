#pragma once

#include "tracking/services/ErrorLoggerProtocol.h"

#include <QList>

namespace tarnwell::testing {

// Keeps every report, with the error's domain and user information.
class RecordingErrorLogger final : public ErrorLoggerProtocol {
public:
    struct Report {
        QString domain;
        QVariantMap userInfo;
    };

    QList<Report> reports;

    void capture(const ReportableError& error) override { reports.append({error.domain(), error.errorUserInfo()}); }
};

} // namespace tarnwell::testing
