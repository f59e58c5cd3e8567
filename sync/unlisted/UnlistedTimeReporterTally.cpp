// The counting half of the reporter: which tracked time counts, the tallies of the open period, and turning the
// largest of them into pending reports when the period is over.

#include "sync/unlisted/UnlistedTimeReporter.h"

#include "sync/unlisted/ReportableNames.h"

#include <algorithm>

namespace tarnwell {

namespace {

constexpr qsizetype longestName = 255;
constexpr std::size_t tallyCap = 500;
constexpr double minimumReportedSeconds = 300;
constexpr std::size_t sitesPerPeriod = 20;
constexpr std::size_t appsPerPeriod = 10;
constexpr double secondsCap = 144000;
constexpr std::size_t pendingCap = 100;

bool isReportable(const TrackedTime& value) {
    if (value.name.size() > longestName)
        return false;
    return value.appOrDomain == AppOrDomain::domain ? isReportableDomain(value.name)
                                                    : isReportableBundleIdentifier(value.name);
}

bool lists(const ApprovedList& list, AppOrDomain appOrDomain, const QString& name) {
    return appOrDomain == AppOrDomain::domain ? list.listsSite(name) : list.listsApp(name);
}

// Keeps the entries with the most seconds; which of those tied at the cut survive is left to the map's order.
void trimTally(std::map<QString, double>& tally) {
    if (tally.size() <= tallyCap)
        return;
    std::vector<std::pair<QString, double>> entries(tally.begin(), tally.end());
    std::ranges::stable_sort(entries, std::ranges::greater(), &std::pair<QString, double>::second);
    entries.resize(tallyCap);
    tally = std::map<QString, double>(entries.begin(), entries.end());
}

// Keeps the reports with the most seconds, in that order; equal ones keep their order.
void trimPending(std::vector<UnlistedReport>& pending) {
    if (pending.size() <= pendingCap)
        return;
    std::ranges::stable_sort(pending, std::ranges::greater(), &UnlistedReport::seconds);
    pending.resize(pendingCap);
}

// The period's reports from one tally: at least the minimum time and not listed, most seconds first (equal ones by
// name), at most `limit`, each capped.
std::vector<UnlistedReport> periodReports(const std::map<QString, double>& tally, AppOrDomain appOrDomain,
                                          std::size_t limit, const ApprovedList& list) {
    std::vector<std::pair<QString, double>> entries;
    for (const auto& [name, seconds] : tally)
        if (seconds >= minimumReportedSeconds && !lists(list, appOrDomain, name))
            entries.emplace_back(name, seconds);
    std::ranges::sort(entries, [](const auto& a, const auto& b) {
        return a.second != b.second ? a.second > b.second : a.first < b.first;
    });
    if (entries.size() > limit)
        entries.resize(limit);
    std::vector<UnlistedReport> reports;
    for (const auto& [name, seconds] : entries)
        reports.push_back({.appOrDomain = appOrDomain, .name = name, .seconds = std::min(seconds, secondsCap)});
    return reports;
}

// A report for a name already queued adds to it, up to the cap, and keeps its failure count.
void mergeIntoPending(const std::vector<UnlistedReport>& reports, std::vector<UnlistedReport>& pending) {
    for (const UnlistedReport& report : reports) {
        const auto queued = std::ranges::find_if(pending, [&report](const auto& q) { return q.isForSameName(report); });
        if (queued == pending.end())
            pending.push_back(report);
        else
            queued->seconds = std::min(secondsCap, queued->seconds + report.seconds);
    }
}

} // namespace

void UnlistedTimeReporter::record(const std::vector<TrackedTime>& trackedTimes) {
    if (!isSharing()) {
        resetSharing();
        return;
    }
    loadIfNeeded();
    const State snapshot = state_;
    const QDateTime now = dependencies_.now();
    if (state_.periodStart && *state_.periodStart > now)
        state_.periodStart = now; // the clock went back
    const QDateTime since = state_.sharingSince ? std::min(*state_.sharingSince, now) : now;
    state_.sharingSince = since;
    closePeriodIfDue();

    const std::optional<ApprovedList>& list = dependencies_.approvedListStore->current();
    for (const TrackedTime& value : trackedTimes) {
        if (!isReportable(value))
            continue;
        // Only time after sharing began counts, measured back from the end.
        const double counted = std::min(value.seconds, double(since.msecsTo(value.endTime)) / 1000);
        if (!(counted > 0))
            continue;
        if (list && lists(*list, value.appOrDomain, value.name))
            continue;
        if (!state_.periodStart)
            state_.periodStart = now;
        auto& tally = value.appOrDomain == AppOrDomain::domain ? state_.sites : state_.apps;
        tally[value.name] += counted;
    }
    trimTally(state_.sites);
    trimTally(state_.apps);
    if (state_ != snapshot)
        save();
}

void UnlistedTimeReporter::closePeriodIfDue() {
    if (!state_.periodStart)
        return;
    if (double(state_.periodStart->msecsTo(dependencies_.now())) / 1000 < dependencies_.period)
        return;
    // Without the list nothing can be told unlisted: the period stays open until one is held.
    const std::optional<ApprovedList>& list = dependencies_.approvedListStore->current();
    if (!list)
        return;
    std::vector<UnlistedReport> chosen = periodReports(state_.sites, AppOrDomain::domain, sitesPerPeriod, *list);
    const std::vector<UnlistedReport> apps = periodReports(state_.apps, AppOrDomain::app, appsPerPeriod, *list);
    chosen.insert(chosen.end(), apps.begin(), apps.end());
    state_.periodStart.reset();
    state_.sites.clear();
    state_.apps.clear();
    mergeIntoPending(chosen, state_.pending);
    trimPending(state_.pending);
    if (!state_.pending.empty() && !state_.nextSendAt)
        scheduleNextSend(dependencies_.sendGap);
}

} // namespace tarnwell
