#pragma once

#include <QMetaType>
#include <QString>

#include <optional>

namespace tarnwell {

// An application as the workspace reports it; either name may be unknown.
struct RunningApplication {
    std::optional<QString> localizedName;
    std::optional<QString> bundleIdentifier;

    bool operator==(const RunningApplication&) const = default;
};

} // namespace tarnwell

Q_DECLARE_METATYPE(tarnwell::RunningApplication)
