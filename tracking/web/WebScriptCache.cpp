#include "tracking/web/WebScriptCache.h"

namespace tarnwell {

WebScriptCache& WebScriptCache::shared() {
    static WebScriptCache cache;
    return cache;
}

} // namespace tarnwell
