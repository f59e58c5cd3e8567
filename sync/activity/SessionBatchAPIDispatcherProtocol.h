#pragma once

#include "sync/activity/APIUploadResult.h"

#include <QByteArray>
#include <QCoroTask>

#include <memory>

namespace tarnwell {

class URLSessionProtocol;

// The client of the two authorised activity endpoints. Neither call fails towards its caller.
class SessionBatchAPIDispatcherProtocol {
public:
    virtual ~SessionBatchAPIDispatcherProtocol() = default;

    virtual QCoro::Task<APIUploadResult> fetchActivitySummary(std::shared_ptr<URLSessionProtocol> urlSession) = 0;
    virtual QCoro::Task<APIUploadResult> uploadSessionBatch(QByteArray batch,
                                                            std::shared_ptr<URLSessionProtocol> urlSession) = 0;
};

} // namespace tarnwell
