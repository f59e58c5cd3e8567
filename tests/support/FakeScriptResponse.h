#pragma once

#include "tracking/services/ScriptLibraryResponseProtocol.h"

namespace tarnwell::testing {

// A script reply with the given text, or without text.
class FakeScriptResponse final : public ScriptLibraryResponseProtocol {
public:
    explicit FakeScriptResponse(std::optional<QString> text) : text_(std::move(text)) {}

    std::optional<QString> stringValue() const override { return text_; }

private:
    std::optional<QString> text_;
};

} // namespace tarnwell::testing
