#include "tracking/records/DesktopApp.h"

#include "tracking/records/UploadBodyWriter.h"

#include "tracking/web/WebAppleScriptGenerator.h"

namespace tarnwell {

void DesktopApp::write(UploadBodyWriter& body) const {
    const bool inClear = WebAppleScriptGenerator::supportedBundleIdentifiers().contains(bundleIdentifier) ||
                         body.allowsApp(bundleIdentifier);
    JsonWriter& json = body.json();
    json.beginObject();
    if (inClear) {
        json.key("app_name").string(appName);
        json.key("app_identifier").string(bundleIdentifier);
    } else {
        json.key("app_name").plainString("Unlisted apps");
        json.key("app_identifier").plainString("unlisted.app");
    }
    json.endObject();
}

} // namespace tarnwell
