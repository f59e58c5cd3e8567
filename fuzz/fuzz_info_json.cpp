// Info.json, the information dictionary beside the executable, read as the application reads it and then asked for
// every value. A missing or malformed value is the configuration's deliberate fatal stop, which here throws instead
// of ending the process. A value that passes is usable: numbers are finite and within a timer's range, every URL made
// from an accepted root is valid, a second read gives the same value, and the popover's first-data text can be made
// from the upload period.

#include "fuzz/FuzzSupport.h"
#include "sync/activity/ActivityStatsStore.h"
#include "tracking/configuration/Configuration.h"

#include <QFile>

#include <cmath>

using namespace tarnwell;

namespace {

struct FatalStop {
    QString message;
};

template <typename Read>
auto attempt(Read read) -> std::optional<std::decay_t<decltype(read())>> {
    try {
        return read();
    } catch (const FatalStop&) {
        return std::nullopt;
    }
}

template <typename Read>
void checkStable(Read read) {
    const auto first = attempt(read);
    const auto second = attempt(read);
    FUZZ_CHECK(first == second);
}

void checkNumber(const Configuration& configuration, double (Configuration::*read)() const) {
    const auto value = attempt([&] { return (configuration.*read)(); });
    if (value)
        FUZZ_CHECK(std::isfinite(*value) && std::abs(*value) <= Configuration::maximumSeconds);
    FUZZ_CHECK(attempt([&] { return (configuration.*read)(); }) == value);
}

void checkURL(const Configuration& configuration, bool rootAccepted, const QUrl& (Configuration::*read)() const) {
    const auto url = attempt([&] { return (configuration.*read)(); });
    FUZZ_CHECK(url.has_value() == rootAccepted);
    if (url)
        FUZZ_CHECK(url->isValid());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::ensureApplication();
    static const QString path = fuzz::scratchDirectory() + QStringLiteral("/Info.json");
    {
        QFile file(path);
        FUZZ_CHECK(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        FUZZ_CHECK(file.write(reinterpret_cast<const char*>(data), qint64(size)) == qint64(size));
    }
    // Read once: a configuration without a dictionary asks its source again at every use, which would make each
    // run of a malformed file dozens of file reads.
    const std::optional<nlohmann::json> dictionary = Configuration::readInfoFile(path);
    const Configuration configuration([&dictionary] { return dictionary; },
                                      [](const QString& message) { throw FatalStop{message}; });

    const bool rootAccepted = attempt([&] { return configuration.rootURL(); }).has_value();
    checkStable([&] { return configuration.rootURL(); });
    for (const auto read : {&Configuration::apiClientID, &Configuration::apiClientSecret, &Configuration::environment,
                            &Configuration::crashReportingDSN})
        checkStable([&] { return (configuration.*read)(); });
    checkStable([&] { return configuration.shortVersionString(); });

    for (const auto read :
         {&Configuration::idlePollingInterval, &Configuration::minIdleTime, &Configuration::webPollingInterval,
          &Configuration::secondsBetweenAPISends, &Configuration::minAppSessionSeconds,
          &Configuration::minMusicSessionSeconds, &Configuration::minWebSessionSeconds,
          &Configuration::unlistedTallyPeriod, &Configuration::minSecondsBetweenUnlistedReports,
          &Configuration::maxSecondsBetweenUnlistedReports})
        checkNumber(configuration, read);

    for (const auto read :
         {&Configuration::hushletSettingsURL, &Configuration::suggestionsURL, &Configuration::tokenURL,
          &Configuration::forgotPasswordURL, &Configuration::privacyGuideURL, &Configuration::userActivitiesURL,
          &Configuration::userActivitiesSummaryURL, &Configuration::approvedListURL, &Configuration::unlistedTotalsURL})
        checkURL(configuration, rootAccepted, read);
    if (rootAccepted)
        FUZZ_CHECK(configuration.appendingPath(QStringLiteral("a b/%2F/ü")).isValid());

    // The upload period becomes the popover's "first data expected" time.
    if (const auto period = attempt([&] { return configuration.secondsBetweenAPISends(); })) {
        static const QDateTime now = QDateTime::fromString(QStringLiteral("2024-06-01T12:00:00Z"), Qt::ISODate);
        ActivityStatsStore store(*period, [] { return now; });
        (void)store.firstDataExpectedText();
    }
    return 0;
}
