#pragma once

#include <QString>

namespace tarnwell {

class UploadBodyWriter;

// An application as an upload names it: in clear for the supported browsers and for what the category list allows,
// otherwise as a placeholder name and identifier, always masked together.
struct DesktopApp {
    QString appName;
    QString bundleIdentifier;

    // Writes its object of the upload body.
    void write(UploadBodyWriter& body) const;

    bool operator==(const DesktopApp&) const = default;
};

} // namespace tarnwell
