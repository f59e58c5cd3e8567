#pragma once

#include <QString>

namespace tarnwell {

// Decides whether a name may leave the machine in clear in an upload body. The record writers ask only these two
// questions; the category list behind the answers belongs to the service synchronisation.
class UploadNameFilterProtocol {
public:
    virtual ~UploadNameFilterProtocol() = default;

    virtual bool allowsSite(const QString& domain) const = 0;
    virtual bool allowsApp(const QString& bundleIdentifier) const = 0;
};

} // namespace tarnwell
