#pragma once

#include <QString>

namespace tarnwell {

class UploadBodyWriter;

// A web domain as an upload names it: in clear only when the category list allows it, else "unlisted".
struct WebDomain {
    QString domain;

    // Writes its object of the upload body.
    void write(UploadBodyWriter& body) const;

    bool operator==(const WebDomain&) const = default;
};

} // namespace tarnwell
