#pragma once

#include "tracking/errors/ReportableError.h"

namespace tarnwell {

// Where errors worth knowing about are reported: the crash and error reporting client in production.
class ErrorLoggerProtocol {
public:
    virtual ~ErrorLoggerProtocol() = default;

    virtual void capture(const ReportableError& error) = 0;
};

} // namespace tarnwell
