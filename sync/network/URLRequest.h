#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>

#include <utility>

namespace tarnwell {

// How many bytes of a reply body the client reads, by kind of request. A body that passes its request's limit is cut
// off as soon as that is known and fails as a body of its kind that cannot be decoded, so a broken or hostile server
// never makes the client hold more than the limit. Each limit is far above anything the service sends.
namespace replyLimits {

inline constexpr qint64 mebibyte = 1024 * 1024;

// The category list: about 6 MB for 100,000 entries, so the list can grow tenfold before a real one is refused.
inline constexpr qint64 categoryList = 64 * mebibyte;
// A token reply: two tokens and a few numbers, under a kilobyte.
inline constexpr qint64 token = mebibyte;
// The reply to an activity upload and the activity summary: a few figures and messages.
inline constexpr qint64 activity = mebibyte;
// The reply to an unlisted-time report, of which only the status is read.
inline constexpr qint64 unlistedTotals = mebibyte;
// The body of any reply outside 200 to 299 (an error, a redirect): at most a short message, which no caller decodes.
// A request with a larger limit still reads no more of such a body.
inline constexpr qint64 errorBody = mebibyte;
// A request that names no limit of its own gets one as small as the small replies', so a new kind of request never
// reads without a limit.
inline constexpr qint64 unnamed = mebibyte;

} // namespace replyLimits

// A request to the service as the callers build it: the redirect guard compares its URL and method with those of a
// proposed redirect, and the network session turns it into the platform's request.
struct URLRequest {
    QUrl url = {};
    // A null method counts as none.
    QString httpMethod = {};
    // In the order they were added.
    QList<std::pair<QByteArray, QByteArray>> headers = {};
    int timeoutSeconds = 60;
    // The most bytes of reply body read for this request (one of replyLimits); a redirect's hop keeps it.
    qint64 maximumReplyBytes = replyLimits::unnamed;

    void addHeader(QByteArray name, QByteArray value) { headers.append({std::move(name), std::move(value)}); }
};

} // namespace tarnwell
