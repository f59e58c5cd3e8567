/*
 * Holds the latest activity summary and connection state and builds the popover's texts from them
 * on demand, reading the clock each time. A reply goes through apply, which clears the failure
 * bookkeeping, marks the connection active and copies every statistic, sending one signal each.
 * nilObservedAt_ records since when no last-updated time has been held and anchors the first-data
 * estimate.
 */
#include "sync/activity/ActivityStatsStore.h"

#include "sync/activity/RelativeAgoText.h"

#include <QLocale>

#include <cmath>
#include <limits>

namespace tarnwell {

namespace {

// A count of exactly 1 takes the singular; any other count takes the plural, and so does a missing
// one: "— tool suggestions".
QString suggestionsText(std::optional<qint64> count, const QString& kind) {
    const QString number = count ? QString::number(*count) : QStringLiteral("\u2014");
    return number + u' ' + kind + (count == 1 ? QStringLiteral(" suggestion") : QStringLiteral(" suggestions"));
}

} // namespace

ActivityStatsStore::ActivityStatsStore(double secondsBetweenAPISends, Clock now, QObject* parent)
    : QObject(parent), secondsBetweenAPISends_(secondsBetweenAPISends), now_(std::move(now)), nilObservedAt_(now_()) {}

void ActivityStatsStore::setConnectionStatus(ConnectionStatus status) {
    connectionStatus_ = std::move(status);
    emit connectionStatusChanged();
}

// Example: a ratio of 0.125 gives 12.5, rounded to 13, so "13%"; -0.004 gives -0.4, rounded to
// negative zero, shown as "0%".
QString ActivityStatsStore::productivityText() const {
    if (!productivityRatio_)
        return QStringLiteral("---");
    // Adding zero turns a negative zero into zero.
    return QString::number(std::round(*productivityRatio_ * 100) + 0.0, 'f', 0) + u'%';
}

std::optional<qint64> ActivityStatsStore::totalSuggestionsCount() const {
    if (!validHabitSuggestionsCount_ && !validHushletSuggestionsCount_)
        return std::nullopt;
    qint64 total = 0;
    // Counts a reply can carry may add up beyond 64 bits: the total then stays at the largest one.
    if (__builtin_add_overflow(validHabitSuggestionsCount_.value_or(0), validHushletSuggestionsCount_.value_or(0),
                               &total))
        return validHabitSuggestionsCount_.value_or(0) < 0 ? std::numeric_limits<qint64>::min()
                                                           : std::numeric_limits<qint64>::max();
    return total;
}

QString ActivityStatsStore::suggestionsBreakdownText() const {
    return suggestionsText(validHabitSuggestionsCount_, QStringLiteral("behavior")) + QStringLiteral(" | ") +
           suggestionsText(validHushletSuggestionsCount_, QStringLiteral("tool"));
}

std::optional<QString> ActivityStatsStore::lastUpdatedText() const {
    if (!lastUpdated_)
        return std::nullopt;
    // The age is measured in milliseconds and passed as seconds: 125000 ms gives "2 min ago", and
    // a last update in the future gives "just now".
    return relativeAgoText(lastUpdated_->msecsTo(now_()) / 1000.0);
}

QString ActivityStatsStore::firstDataExpectedText() const {
    static const QLocale posix(QLocale::English, QLocale::UnitedStates);
    // Example: seen without data at 2:00pm, with 300 seconds between sends, gives "2:10pm"; while
    // data is held, the estimate counts from now.
    const QDateTime observed = nilObservedAt_.value_or(now_());
    const QDateTime expected = observed.addMSecs(qint64(2 * secondsBetweenAPISends_ * 1000));
    return posix.toString(expected.toLocalTime(), QStringLiteral("h:mmap"));
}

void ActivityStatsStore::apply(const ApiActivityUploadResponseData& reply) {
    consecutiveFailureCount = 0;
    authFailureWindowStart_.reset();
    setConnectionStatus(ConnectionStatus::active());
    setStatistics(reply);
}

void ActivityStatsStore::reset() {
    apply({});
}

void ActivityStatsStore::setStatistics(const ApiActivityUploadResponseData& reply) {
    totalTimeSeconds_ = reply.totalTime;
    emit totalTimeSecondsChanged();
    productivityRatio_ = reply.productivityRatio;
    emit productivityRatioChanged();
    activeHushletsCount_ = reply.activeHushletsCount;
    emit activeHushletsCountChanged();
    scheduledHushletsCount_ = reply.scheduledHushletsCount;
    emit scheduledHushletsCountChanged();
    validHabitSuggestionsCount_ = reply.validHabitSuggestionsCount;
    emit validHabitSuggestionsCountChanged();
    validHushletSuggestionsCount_ = reply.validHushletSuggestionsCount;
    emit validHushletSuggestionsCountChanged();
    lastUpdated_ = reply.lastUpdated;
    updateNilObservedAt();
    emit lastUpdatedChanged();
}

void ActivityStatsStore::updateNilObservedAt() {
    // An existing no-data time is kept, so repeated empty replies do not push the expected
    // first-data time later.
    if (lastUpdated_)
        nilObservedAt_.reset();
    else if (!nilObservedAt_)
        nilObservedAt_ = now_();
}

bool ActivityStatsStore::authFailureWindowExpired() {
    const QDateTime now = now_();
    if (!authFailureWindowStart_) {
        authFailureWindowStart_ = now;
        return false;
    }
    // Example: opened at 10:00, a call at 11:00 answers false, and one at 12:00 answers true and
    // clears the window, so the next call opens a new one.
    if (authFailureWindowStart_->msecsTo(now) >= qint64(authFailureLogoutTimeout * 1000)) {
        authFailureWindowStart_.reset();
        return true;
    }
    return false;
}

} // namespace tarnwell
