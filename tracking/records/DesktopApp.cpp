#include "tracking/records/DesktopApp.h"

#include "tracking/web/WebAppleScriptGenerator.h"

namespace tarnwell {

nlohmann::ordered_json DesktopApp::toJson(const EncodingContext& context) const {
    const bool inClear = WebAppleScriptGenerator::supportedBundleIdentifiers().contains(bundleIdentifier) ||
                         context.allowsApp(bundleIdentifier);
    return {
        {"app_name", inClear ? appName.toStdString() : "Unlisted apps"},
        {"app_identifier", inClear ? bundleIdentifier.toStdString() : "unlisted.app"},
    };
}

} // namespace tarnwell
