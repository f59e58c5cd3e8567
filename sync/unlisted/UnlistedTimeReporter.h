#pragma once

#include "sync/approvedlist/ApprovedListStore.h"
#include "sync/network/URLSessionProtocol.h"
#include "sync/unlisted/UnlistedSendOutcome.h"
#include "sync/unlisted/UnlistedTimeReporterProtocol.h"
#include "sync/unlisted/UnlistedTimeReporterState.h"
#include "tracking/services/Clock.h"
#include "tracking/services/TimerProviderProtocol.h"

#include <QCoroTask>
#include <QMetaObject>
#include <QUrl>

#include <functional>
#include <memory>
#include <optional>

namespace tarnwell {

class Configuration;
class CrossHostRedirectGuard;
class UserDefaults;

// With the user's consent ("ShareUnlistedTime"), tells the service anonymously which applications and domains its
// category list lacks and roughly how long they were used, so that it can learn to categorise them. Tracked time
// is tallied per name over a period; at its end the largest tallies become pending reports, sent one at a time at
// random moments, with the time snapped to a coarse bucket. A report carries no token, account, device identifier
// or cookie and goes through its own session and redirect guard, which reports nothing.
//
// Works only while sharing is on: turning it off at any moment empties the state and deletes the state file. Main
// thread only; build it with std::make_shared, since its timer, its settings observer and its queued work hold it
// weakly.
class UnlistedTimeReporter final : public UnlistedTimeReporterProtocol,
                                   public std::enable_shared_from_this<UnlistedTimeReporter> {
public:
    using State = UnlistedTimeReporterState;

    // Both bounds included.
    struct ClosedRange {
        double lowerBound;
        double upperBound;
    };

    struct Dependencies {
        std::shared_ptr<ApprovedListStoreProtocol> approvedListStore;
        // The state file; none keeps the state in memory only.
        std::optional<QString> filePath;
        // Holds "ShareUnlistedTime"; every change of any key makes the reporter look at it again.
        UserDefaults& defaults;
        TimerProviderProtocol& timerProvider;
        Clock now;
        // A value in the closed range (lower bound, upper bound).
        std::function<double(double, double)> randomInterval = defaultRandomInterval;
        // A value in 0 ..< count; count is positive.
        std::function<int(int)> randomIndex = defaultRandomIndex;
        // Seconds of one tally period.
        double period;
        // Seconds between two sends.
        ClosedRange sendGap;
        QUrl unlistedTotalsURL;
        // Called once, before the first report is sent.
        std::function<std::shared_ptr<URLSessionProtocol>()> makeURLSession;
    };

    // Uniform over the closed range, both bounds reachable, from the system's secure random source.
    static double defaultRandomInterval(double lowerBound, double upperBound);
    // Uniform over 0 ..< count, from the system's secure random source.
    static int defaultRandomIndex(int count);
    // The application's reporter: "unlisted-time.json" in the data folder, the standard clock and random sources,
    // the configured period, gap and endpoint, and an anonymous session. Stops the application when the configured
    // minimum gap is greater than the maximum.
    static Dependencies productionDependencies(std::shared_ptr<ApprovedListStoreProtocol> approvedListStore,
                                               UserDefaults& defaults, TimerProviderProtocol& timerProvider,
                                               const Configuration& configuration);

    // Touches neither the disk nor the network.
    explicit UnlistedTimeReporter(Dependencies dependencies);
    ~UnlistedTimeReporter() override;
    UnlistedTimeReporter(const UnlistedTimeReporter&) = delete;
    UnlistedTimeReporter& operator=(const UnlistedTimeReporter&) = delete;

    // Reads the state file once, then keeps a send scheduled while reports are pending. May be called repeatedly.
    void start() override;
    // Stops sending; the state, the file and a request in flight are left alone.
    void stop() override;
    // Tallies the time of unlisted, reportable names, and closes the tally period when it is over.
    void record(const std::vector<TrackedTime>& trackedTimes) override;

    const State& state() const { return state_; }
    bool isRunning() const { return isRunning_; }
    bool isSending() const { return isSending_; }

private:
    bool isSharing() const;
    // Tally
    void closePeriodIfDue();
    // Life cycle and file
    void observeSharingSetting();
    void sharingSettingChanged();
    void resetSharing();
    void loadIfNeeded();
    void save();
    // Schedule and sending
    double redrawLimit() const;
    void scheduleNextSend(ClosedRange range);
    void armTimer();
    void invalidateSendTimer();
    void sendTimerFired();
    QCoro::Task<> sendIfDue();
    QCoro::Task<UnlistedSendOutcome> send(UnlistedReport report);
    void applyOutcome(UnlistedSendOutcome outcome, const UnlistedReport& report);

    Dependencies dependencies_;
    std::shared_ptr<URLSessionProtocol> urlSession_;
    std::shared_ptr<CrossHostRedirectGuard> redirectGuard_;
    State state_;
    bool hasLoaded_ = false;
    bool fileMayExist_ = true;
    bool isRunning_ = false;
    bool isSending_ = false;
    std::unique_ptr<TimerProtocol> sendTimer_;
    QMetaObject::Connection settingObserver_;
};

} // namespace tarnwell
