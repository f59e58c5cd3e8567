#pragma once

#include "sync/activity/ApiActivityUploadResponseData.h"
#include "sync/activity/ConnectionStatus.h"
#include "tracking/services/Clock.h"

#include <QObject>

#include <optional>

namespace tarnwell {

// What the popover shows about the user's activity: the last summary, the connection state and their texts; and
// the coordinator's failure bookkeeping: the count of consecutive failures and the window after which a lasting
// not-authenticated state signs the user out. Main thread only. Every assignment to a shown value is announced,
// also when the value stays the same.
class ActivityStatsStore final : public QObject {
    Q_OBJECT

public:
    static constexpr double authFailureLogoutTimeout = 7200;

    // The first data is expected two upload periods after the store was first seen without data.
    explicit ActivityStatsStore(double secondsBetweenAPISends, Clock now = systemNow, QObject* parent = nullptr);

    const ConnectionStatus& connectionStatus() const { return connectionStatus_; }
    void setConnectionStatus(ConnectionStatus status);
    std::optional<qint64> totalTimeSeconds() const { return totalTimeSeconds_; }
    std::optional<double> productivityRatio() const { return productivityRatio_; }
    std::optional<qint64> activeHushletsCount() const { return activeHushletsCount_; }
    std::optional<qint64> scheduledHushletsCount() const { return scheduledHushletsCount_; }
    std::optional<qint64> validHabitSuggestionsCount() const { return validHabitSuggestionsCount_; }
    std::optional<qint64> validHushletSuggestionsCount() const { return validHushletSuggestionsCount_; }
    const std::optional<QDateTime>& lastUpdated() const { return lastUpdated_; }
    // Set exactly while there is no last-updated time: since when the store has had no data.
    const std::optional<QDateTime>& nilObservedAt() const { return nilObservedAt_; }

    int consecutiveFailureCount = 0;

    // "---" without a ratio, else the rounded percentage (halves away from zero) and "%".
    QString productivityText() const;
    // None when both suggestion counts are missing; else their sum, a missing one counting 0.
    std::optional<qint64> totalSuggestionsCount() const;
    // "1 behavior suggestion | 3 tool suggestions", a missing count shown as an em dash.
    QString suggestionsBreakdownText() const;
    std::optional<QString> lastUpdatedText() const;
    // The local time at which the first data is expected, such as "2:10pm".
    QString firstDataExpectedText() const;

    // Takes every statistic of the reply (a missing one clears the stored value) and clears the failure state.
    void apply(const ApiActivityUploadResponseData& reply);
    void reset();
    // The first call opens the window and answers false; a call once the window has lasted the timeout closes it
    // and answers true.
    bool authFailureWindowExpired();

signals:
    void connectionStatusChanged();
    void totalTimeSecondsChanged();
    void productivityRatioChanged();
    void activeHushletsCountChanged();
    void scheduledHushletsCountChanged();
    void validHabitSuggestionsCountChanged();
    void validHushletSuggestionsCountChanged();
    void lastUpdatedChanged();

private:
    void setStatistics(const ApiActivityUploadResponseData& reply);
    void updateNilObservedAt();

    double secondsBetweenAPISends_;
    Clock now_;
    ConnectionStatus connectionStatus_;
    std::optional<qint64> totalTimeSeconds_;
    std::optional<double> productivityRatio_;
    std::optional<qint64> activeHushletsCount_;
    std::optional<qint64> scheduledHushletsCount_;
    std::optional<qint64> validHabitSuggestionsCount_;
    std::optional<qint64> validHushletSuggestionsCount_;
    std::optional<QDateTime> lastUpdated_;
    std::optional<QDateTime> nilObservedAt_;
    std::optional<QDateTime> authFailureWindowStart_;
};

} // namespace tarnwell
