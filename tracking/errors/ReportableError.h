#pragma once

#include <QString>
#include <QVariantMap>

namespace tarnwell {

// A failure value that can be returned in a result and handed to the error reporter: its domain names the type,
// its user information carries the context (texts, integers and booleans under fixed keys).
class ReportableError {
public:
    virtual ~ReportableError() = default;

    virtual QString domain() const = 0;
    virtual QVariantMap errorUserInfo() const { return {}; }
};

} // namespace tarnwell
