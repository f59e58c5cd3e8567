#include "sync/approvedlist/ApprovedListStore.h"

#include "sync/DecodingError.h"
#include "sync/ReplaceFile.h"
#include "sync/ScopedFlag.h"
#include "sync/approvedlist/CachedApprovedList.h"
#include "tracking/services/FreedMemory.h"

#include <QCoroFuture>
#include <QtConcurrent/QtConcurrentRun>

namespace tarnwell {

namespace {

constexpr qint64 refreshPeriodSeconds = 86400;
// How soon a failed fetch is tried again while a list is held; without one, every call tries.
constexpr qint64 retryPeriodSeconds = 3600;
constexpr int requestTimeoutSeconds = 30;

std::optional<ApprovedList> decodedList(const URLSessionResult& reply) {
    try {
        return ApprovedList::decode(reply.decodableData());
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// The cached list and its entity tag; nothing when the file is missing, unreadable or refused.
std::optional<std::pair<ApprovedList, std::optional<QString>>> readCache(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    try {
        const CachedApprovedList cached = CachedApprovedList::decode(file.readAll());
        return std::pair(ApprovedList::decode(cached.body), cached.etag);
    } catch (const DecodingError&) {
        return std::nullopt;
    }
}

// Replaced in one step, so a crash or a full disk leaves the earlier cache whole; failures are dropped.
void writeCache(const QString& path, const CachedApprovedList& cached) {
    replaceFile(path, cached.encode());
}

} // namespace

ApprovedListStore::ApprovedListStore(Dependencies dependencies) : dependencies_(std::move(dependencies)) {}

bool ApprovedListStore::isDue() const {
    if (!nextRefreshAt_)
        return true;
    // A due time more than a period ahead can only come from a clock set back: fetch rather than wait for it.
    const qint64 secondsLeft = dependencies_.now().secsTo(*nextRefreshAt_);
    return secondsLeft <= 0 || secondsLeft > refreshPeriodSeconds;
}

QCoro::Task<void> ApprovedListStore::refreshIfNeeded() {
    if (isRefreshing_ || !isDue())
        co_return;
    const LifetimeGuard::Watch alive = lifetime_.watch();
    const ScopedFlag refreshing(isRefreshing_, alive);
    if (!hasLoadedCache_) {
        hasLoadedCache_ = true;
        auto loading = loadCache();
        co_await std::move(loading);
        if (!alive)
            co_return;
    }
    auto fetching = fetch();
    const bool fetched = co_await std::move(fetching);
    if (!alive)
        co_return;
    if (fetched)
        nextRefreshAt_ = dependencies_.now().addSecs(refreshPeriodSeconds);
    else if (current_)
        nextRefreshAt_ = dependencies_.now().addSecs(retryPeriodSeconds);
    else
        nextRefreshAt_.reset();
    // Reading a list takes several times its size in passing (the file or the reply, the parser's buffers, the list
    // it replaced): all of it is free now.
    returnFreedMemory();
}

QCoro::Task<void> ApprovedListStore::loadCache() {
    if (!dependencies_.filePath)
        co_return;
    const LifetimeGuard::Watch alive = lifetime_.watch();
    auto reading = QtConcurrent::run(readCache, *dependencies_.filePath);
    auto cached = co_await reading;
    if (alive && cached) {
        current_ = std::move(cached->first);
        etag_ = std::move(cached->second);
    }
}

QCoro::Task<bool> ApprovedListStore::fetch() {
    URLRequest request{.url = dependencies_.approvedListURL,
                       .httpMethod = QStringLiteral("GET"),
                       .timeoutSeconds = requestTimeoutSeconds,
                       .maximumReplyBytes = replyLimits::categoryList};
    if (etag_)
        request.addHeader("If-None-Match", etag_->toUtf8());
    const LifetimeGuard::Watch alive = lifetime_.watch();
    auto sending = dependencies_.urlSession->data(std::move(request), dependencies_.redirectGuard);
    const URLSessionResult result = co_await std::move(sending);
    if (!alive || result.error || !result.response || !result.response->statusCode)
        co_return false;

    const int status = *result.response->statusCode;
    if (status == 304) {
        if (current_)
            co_return true;
        etag_.reset(); // the next request asks for the whole list
        co_return false;
    }
    if (status < 200 || status > 299)
        co_return false;

    auto decoding = QtConcurrent::run(decodedList, result);
    auto list = co_await decoding;
    if (!alive || !list)
        co_return false;
    current_ = std::move(list);
    const auto etag = result.response->header("ETag");
    etag_ = etag ? std::optional(QString::fromUtf8(*etag)) : std::nullopt;
    if (dependencies_.filePath) {
        auto writing = QtConcurrent::run(writeCache, *dependencies_.filePath, CachedApprovedList{etag_, result.data});
        co_await writing;
    }
    co_return true;
}

} // namespace tarnwell
