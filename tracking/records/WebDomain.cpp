#include "tracking/records/WebDomain.h"

#include "tracking/records/UploadBodyWriter.h"

namespace tarnwell {

void WebDomain::write(UploadBodyWriter& body) const {
    JsonWriter& json = body.json();
    json.beginObject();
    if (body.allowsSite(domain))
        json.key("domain").string(domain);
    else
        json.key("domain").plainString("unlisted");
    json.endObject();
}

} // namespace tarnwell
