#pragma once

#include <QString>

#include <optional>

namespace tarnwell {

// The reply of a script run.
class ScriptLibraryResponseProtocol {
public:
    virtual ~ScriptLibraryResponseProtocol() = default;

    // The reply's text; absent when the reply holds no text.
    virtual std::optional<QString> stringValue() const = 0;
};

} // namespace tarnwell
