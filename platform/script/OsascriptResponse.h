#pragma once

#include "tracking/services/ScriptLibraryResponseProtocol.h"

namespace tarnwell {

// What an osascript run printed as its result; no text when it printed nothing.
class OsascriptResponse final : public ScriptLibraryResponseProtocol {
public:
    explicit OsascriptResponse(std::optional<QString> text) : text_(std::move(text)) {}

    std::optional<QString> stringValue() const override { return text_; }

private:
    std::optional<QString> text_;
};

} // namespace tarnwell
