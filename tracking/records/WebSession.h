#pragma once

#include "tracking/records/UserActivity.h"
#include "tracking/records/WebDomain.h"

namespace tarnwell {

// One stretch of one web domain in the front tab of a supported browser, inside its application session.
class WebSessionProtocol : public virtual UserActivityProtocol {
public:
    virtual const WebDomain& webDomain() const = 0;
    virtual void setWebDomain(WebDomain webDomain) = 0;
};

class WebSession final : public UserActivity, public WebSessionProtocol {
public:
    // `domain` is the lower-case host without a leading www label.
    explicit WebSession(const QString& domain, QDateTime startTime = QDateTime::currentDateTimeUtc());

    const WebDomain& webDomain() const override { return webDomain_; }
    void setWebDomain(WebDomain webDomain) override { webDomain_ = std::move(webDomain); }

    void write(UploadBodyWriter& body) override;

private:
    WebDomain webDomain_;
};

} // namespace tarnwell
