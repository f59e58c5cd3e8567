#pragma once

#include "tracking/services/ScriptLibraryResponseProtocol.h"

namespace tarnwell {

// What a script run returned: its text, or no text when it printed nothing.
class ScriptReply final : public ScriptLibraryResponseProtocol {
public:
    explicit ScriptReply(std::optional<QString> text) : text_(std::move(text)) {}

    std::optional<QString> stringValue() const override { return text_; }

private:
    std::optional<QString> text_;
};

} // namespace tarnwell
