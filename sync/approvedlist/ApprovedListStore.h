#pragma once

#include "sync/LifetimeGuard.h"
#include "sync/approvedlist/ApprovedList.h"
#include "sync/network/URLSessionProtocol.h"
#include "tracking/services/Clock.h"

#include <QCoroTask>

namespace tarnwell {

class CrossHostRedirectGuard;

// Where the coordinator and the unlisted-time tally find the category list.
class ApprovedListStoreProtocol {
public:
    virtual ~ApprovedListStoreProtocol() = default;

    virtual const std::optional<ApprovedList>& current() const = 0;
    // Fetches the list when it is due; returns at once when it is not, or when a refresh is already running.
    virtual QCoro::Task<void> refreshIfNeeded() = 0;
};

// Keeps the service's category list current: fetched about once a day and revalidated with its entity tag, and
// cached on disk so that a restart has a list before the first fetch returns. Lives on the main thread; decoding and
// file work run on worker threads. No failure is reported: it only decides when the next fetch is tried.
class ApprovedListStore final : public ApprovedListStoreProtocol {
public:
    struct Dependencies {
        // An anonymous session: the list request carries nothing that identifies the user.
        std::shared_ptr<URLSessionProtocol> urlSession;
        std::shared_ptr<CrossHostRedirectGuard> redirectGuard;
        QUrl approvedListURL;
        Clock now;
        // The cache file; none disables the cache.
        std::optional<QString> filePath;
    };

    explicit ApprovedListStore(Dependencies dependencies);

    const std::optional<ApprovedList>& current() const override { return current_; }
    // The entity tag of the list in force, sent back as "If-None-Match".
    const std::optional<QString>& etag() const { return etag_; }
    // When the next fetch is due; none means at the next call.
    const std::optional<QDateTime>& nextRefreshAt() const { return nextRefreshAt_; }

    QCoro::Task<void> refreshIfNeeded() override;

private:
    bool isDue() const;
    QCoro::Task<void> loadCache();
    // True when the list in force is the service's current one.
    QCoro::Task<bool> fetch();

    Dependencies dependencies_;
    std::optional<ApprovedList> current_;
    std::optional<QString> etag_;
    std::optional<QDateTime> nextRefreshAt_;
    // A refresh is under way. Held by a ScopedFlag, so no way out of a refresh can leave it set and stop every later
    // fetch.
    bool isRefreshing_ = false;
    bool hasLoadedCache_ = false;
    // A refresh resumed after the store was dropped (by a reply, a decoded list, a written file) ends there.
    LifetimeGuard lifetime_;
};

} // namespace tarnwell
