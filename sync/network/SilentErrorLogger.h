#pragma once

#include "tracking/services/ErrorLoggerProtocol.h"

namespace tarnwell {

// Reports nothing: for requests whose refused redirects must stay unreported.
class SilentErrorLogger final : public ErrorLoggerProtocol {
public:
    void capture(const ReportableError&) override {}
};

} // namespace tarnwell
