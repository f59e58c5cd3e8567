#pragma once

#include <QString>
#include <QUrl>

#include <nlohmann/json.hpp>

#include <functional>
#include <mutex>
#include <optional>

namespace tarnwell {

// The values that differ between builds: the service's root URL, the client credentials, the environment and the
// timing constants. They come from the information dictionary Info.json shipped beside the executable, whose
// values are all strings. There are no defaults: a missing or malformed value stops the application at its first
// use with a message naming the key. Each value is read and validated once and then kept.
class Configuration {
public:
    // Yields the information dictionary, or nothing when there is none.
    using DictionarySource = std::function<std::optional<nlohmann::json>()>;
    // Ends the process with the message. Must not return; tests may throw from it instead.
    using FatalStop = std::function<void(const QString& message)>;

    // The process-wide configuration, read from Info.json found relative to the executable.
    static Configuration& shared();
    // <executable dir>/../share/<app id>/Info.json
    static QString infoFilePath();
    // The JSON object in the file, or nothing when it is missing, unreadable or not an object.
    static std::optional<nlohmann::json> readInfoFile(const QString& path);
    // Writes the message as a fatal error and aborts.
    [[noreturn]] static void abortWithMessage(const QString& message);

    explicit Configuration(DictionarySource source, FatalStop stop = abortWithMessage);
    Configuration(const Configuration&) = delete;
    Configuration& operator=(const Configuration&) = delete;

    // The entry for the key when it is a string; otherwise a fatal stop. An empty string is accepted.
    QString string(const char* key) const;
    // Every number of the dictionary is a time in seconds that timers are made from.
    static constexpr double maximumSeconds = 2147483.647; // the longest timer interval: 2^31 - 1 milliseconds
    // string(key) read as one number in the C library's syntax, with nothing before or after it. Infinities, NaN
    // and values beyond `maximumSeconds` are refused too: they would make timers that spin or never fire. So are
    // values below -`maximumSeconds`: a negative time is taken as no time, but the millisecond counts made from a
    // larger one would overflow.
    double number(const char* key) const;
    // rootURL() with the relative path appended after exactly one "/".
    QUrl appendingPath(const QString& relativePath) const;

    const QUrl& rootURL() const;
    const QString& apiClientID() const;
    const QString& apiClientSecret() const;
    const QString& environment() const;
    const QString& crashReportingDSN() const;
    // The installed version ("CFBundleShortVersionString"), or none when the dictionary has no such string. Not
    // required: only the error reports and the update dialog show it.
    std::optional<QString> shortVersionString() const;

    // Seconds.
    double idlePollingInterval() const;
    double minIdleTime() const;
    double webPollingInterval() const;
    double secondsBetweenAPISends() const;
    double minAppSessionSeconds() const;
    double minMusicSessionSeconds() const;
    double minWebSessionSeconds() const;
    double unlistedTallyPeriod() const;
    double minSecondsBetweenUnlistedReports() const;
    double maxSecondsBetweenUnlistedReports() const;

    const QUrl& hushletSettingsURL() const;
    const QUrl& suggestionsURL() const;
    const QUrl& tokenURL() const;
    const QUrl& forgotPasswordURL() const;
    const QUrl& privacyGuideURL() const;
    const QUrl& userActivitiesURL() const;
    const QUrl& userActivitiesSummaryURL() const;
    const QUrl& approvedListURL() const;
    const QUrl& unlistedTotalsURL() const;
    static const QUrl& automationPrivacySettingsURL();

private:
    // A value computed at its first use, exactly once even when two threads ask at the same moment. When the
    // computation stops with a fatal error (a throwing stop in tests), nothing is kept and the next use tries again.
    template <typename T>
    class Lazy {
    public:
        template <typename Compute>
        const T& get(Compute&& compute) const {
            std::call_once(once_, [&] { value_.emplace(compute()); });
            return *value_;
        }

    private:
        mutable std::once_flag once_;
        mutable std::optional<T> value_;
    };

    [[noreturn]] void stop(const QString& message) const;
    const nlohmann::json& dictionary() const;

    DictionarySource source_;
    FatalStop stop_;

    Lazy<nlohmann::json> dictionary_;
    Lazy<QUrl> rootURL_;
    Lazy<QString> apiClientID_, apiClientSecret_, environment_, crashReportingDSN_;
    Lazy<double> idlePollingInterval_, minIdleTime_, webPollingInterval_, secondsBetweenAPISends_,
        minAppSessionSeconds_, minMusicSessionSeconds_, minWebSessionSeconds_, unlistedTallyPeriod_,
        minSecondsBetweenUnlistedReports_, maxSecondsBetweenUnlistedReports_;
    Lazy<QUrl> hushletSettingsURL_, suggestionsURL_, tokenURL_, forgotPasswordURL_, privacyGuideURL_,
        userActivitiesURL_, userActivitiesSummaryURL_, approvedListURL_, unlistedTotalsURL_;
};

} // namespace tarnwell
