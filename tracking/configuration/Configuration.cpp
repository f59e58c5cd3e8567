/*
 * Reads the build's settings from an information dictionary, fetching it only at first use through
 * the source function and checking each value when it is first asked for. Every accessor keeps its
 * result in its own Lazy slot, so the reading and checking happen once. string() is the common
 * check: number() parses its text in the C locale and bounds it, and the URL accessors append a
 * path to the validated rootURL(). Each refusal goes through stop(), which runs the handler and
 * then aborts. shortVersionString() and automationPrivacySettingsURL() are the only accessors that
 * refuse nothing themselves.
 */
#include "tracking/configuration/Configuration.h"

#include "tracking/configuration/ApplicationId.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>

#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>

namespace tarnwell {

namespace {

// The same six characters that isspace accepts in the "C" locale; used only to refuse a leading
// blank.
bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The whole text as one number in the C library's syntax. The process locale may use a comma as its decimal
// separator, so the text is always read in the "C" locale.
std::optional<double> readCNumber(const QByteArray& text) {
    // Made once per process and reused by every call, so strtod_l never depends on the process
    // locale.
    static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
    // strtod would skip leading blanks; they are rejected instead, as is the empty text.
    if (text.isEmpty() || isBlank(text.front()))
        return std::nullopt;
    const char* begin = text.constData();
    char* end = nullptr;
    // "1.5" ends at begin + 3 and gives 1.5. "1,5" stops at the comma and is refused. "inf" and
    // "nan" parse here and are refused by number().
    const double value = strtod_l(begin, &end, cLocale);
    // Also fails on an embedded NUL, where strtod stops before the end of the text.
    if (end != begin + text.size())
        return std::nullopt;
    return value;
}

// These helpers defer the read so that Lazy::get runs it only at first use. They capture the key
// pointer, so the keys must outlive the lambdas, as the string literals passed here do.
auto numberFor(const Configuration* configuration, const char* key) {
    return [=] { return configuration->number(key); };
}

auto stringFor(const Configuration* configuration, const char* key) {
    return [=] { return configuration->string(key); };
}

auto urlWithPath(const Configuration* configuration, const char* relativePath) {
    return [=] { return configuration->appendingPath(QString::fromLatin1(relativePath)); };
}

} // namespace

Configuration& Configuration::shared() {
    // The function-local static is built once, even across threads; the file is read only when
    // dictionary() first needs it.
    static Configuration configuration([] { return readInfoFile(infoFilePath()); });
    return configuration;
}

QString Configuration::infoFilePath() {
    // An executable in /opt/t/bin gives /opt/t/share/<id>/Info.json once cleanPath folds "bin/..".
    return QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/../share/") +
                           QLatin1String(applicationId) + QStringLiteral("/Info.json"));
}

std::optional<nlohmann::json> Configuration::readInfoFile(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // Without exceptions, malformed text yields a discarded value, which is not an object and so
    // is refused below.
    nlohmann::json json = nlohmann::json::parse(bytes.cbegin(), bytes.cend(), nullptr, /*allow_exceptions=*/false);
    if (!json.is_object())
        return std::nullopt;
    return json;
}

void Configuration::abortWithMessage(const QString& message) {
    qFatal("%s", message.toUtf8().constData());
}

Configuration::Configuration(DictionarySource source, FatalStop stop)
    : source_(std::move(source)), stop_(std::move(stop)) {}

void Configuration::stop(const QString& message) const {
    stop_(message);
    // A handler that returns would let the caller go on with a value it does not have.
    std::abort();
}

const nlohmann::json& Configuration::dictionary() const {
    // The object check is repeated here because a source given to the constructor may return any
    // JSON.
    return dictionary_.get([this] {
        std::optional<nlohmann::json> fetched = source_();
        if (!fetched || !fetched->is_object())
            stop(QStringLiteral("Config plist file could not be found"));
        // Reached only with an object in hand, since stop() never returns.
        return std::move(*fetched);
    });
}

QString Configuration::string(const char* key) const {
    const nlohmann::json& entries = dictionary();
    const auto entry = entries.find(key);
    if (entry == entries.end() || !entry->is_string())
        stop(QLatin1String(key) + QStringLiteral(" is not set in plist for this environment"));
    return QString::fromStdString(entry->get_ref<const std::string&>());
}

double Configuration::number(const char* key) const {
    // The value must be a JSON string: a JSON number fails in string() with the "not set" message.
    // "30" gives 30 and "-5" is kept, but "3000000" exceeds maximumSeconds and stops.
    const std::optional<double> value = readCNumber(string(key).toUtf8());
    if (!value || !std::isfinite(*value) || std::abs(*value) > maximumSeconds)
        stop(QLatin1String(key) + QStringLiteral(" is not a valid number for this environment"));
    return *value;
}

QUrl Configuration::appendingPath(const QString& relativePath) const {
    QUrl url = rootURL();
    // The encoded form keeps an escaped "/" of the root's path from turning into a separator.
    const QString path = url.path(QUrl::FullyEncoded);
    const QString separator = path.endsWith(u'/') ? QString() : QStringLiteral("/");
    url.setPath(path + separator + QString::fromLatin1(QUrl::toPercentEncoding(relativePath, "/")), QUrl::TolerantMode);
    return url;
}

const QUrl& Configuration::rootURL() const {
    return rootURL_.get([this] {
        // Cached, so every appendingPath() call builds on the same validated URL.
        const QString text = string("ROOT_URL");
        const QUrl url(text, QUrl::StrictMode);
        // QUrl takes the empty text for a valid, empty URL.
        if (text.isEmpty() || !url.isValid())
            stop(QStringLiteral("ROOT_URL is not a valid URL for this environment"));
        return url;
    });
}

const QString& Configuration::apiClientID() const {
    // Like string(), these accessors accept an empty value.
    return apiClientID_.get(stringFor(this, "API_CLIENT_ID"));
}

const QString& Configuration::apiClientSecret() const {
    return apiClientSecret_.get(stringFor(this, "API_CLIENT_SECRET"));
}

const QString& Configuration::environment() const {
    return environment_.get(stringFor(this, "ENVIRONMENT"));
}

const QString& Configuration::crashReportingDSN() const {
    return crashReportingDSN_.get(stringFor(this, "SENTRY_DSN"));
}

// Not cached. A missing or non-string entry gives nothing, though dictionary() still stops when
// there is no dictionary at all.
std::optional<QString> Configuration::shortVersionString() const {
    const nlohmann::json& entries = dictionary();
    const auto entry = entries.find("CFBundleShortVersionString");
    if (entry == entries.end() || !entry->is_string())
        return std::nullopt;
    return QString::fromStdString(entry->get_ref<const std::string&>());
}

// Each number accessor validates its key once; later calls return the kept value without parsing
// again.
double Configuration::idlePollingInterval() const {
    return idlePollingInterval_.get(numberFor(this, "IDLE_POLLING_INTERVAL"));
}

double Configuration::minIdleTime() const {
    return minIdleTime_.get(numberFor(this, "MIN_IDLE_TIME"));
}

double Configuration::webPollingInterval() const {
    return webPollingInterval_.get(numberFor(this, "SECONDS_WEB_POLLING_INTERVAL"));
}

double Configuration::secondsBetweenAPISends() const {
    return secondsBetweenAPISends_.get(numberFor(this, "SECONDS_BETWEEN_API_SENDS"));
}

double Configuration::minAppSessionSeconds() const {
    return minAppSessionSeconds_.get(numberFor(this, "SECONDS_MIN_APP_SESSION"));
}

double Configuration::minMusicSessionSeconds() const {
    return minMusicSessionSeconds_.get(numberFor(this, "SECONDS_MIN_MUSIC_SESSION"));
}

double Configuration::minWebSessionSeconds() const {
    return minWebSessionSeconds_.get(numberFor(this, "SECONDS_MIN_WEB_SESSION"));
}

double Configuration::unlistedTallyPeriod() const {
    return unlistedTallyPeriod_.get(numberFor(this, "SECONDS_UNLISTED_TALLY_PERIOD"));
}

double Configuration::minSecondsBetweenUnlistedReports() const {
    return minSecondsBetweenUnlistedReports_.get(numberFor(this, "SECONDS_MIN_BETWEEN_UNLISTED_REPORTS"));
}

double Configuration::maxSecondsBetweenUnlistedReports() const {
    return maxSecondsBetweenUnlistedReports_.get(numberFor(this, "SECONDS_MAX_BETWEEN_UNLISTED_REPORTS"));
}

const QUrl& Configuration::hushletSettingsURL() const {
    return hushletSettingsURL_.get(urlWithPath(this, "hushlet_settings"));
}

const QUrl& Configuration::suggestionsURL() const {
    return suggestionsURL_.get(urlWithPath(this, "suggestions"));
}

const QUrl& Configuration::tokenURL() const {
    return tokenURL_.get(urlWithPath(this, "oauth/token"));
}

const QUrl& Configuration::forgotPasswordURL() const {
    return forgotPasswordURL_.get(urlWithPath(this, "users/password/new"));
}

const QUrl& Configuration::privacyGuideURL() const {
    // The fragment is added by resolving, not through appendingPath(), which would percent-encode
    // "#". This gives ".../guides/privacy#privacy-settings".
    return privacyGuideURL_.get([this] {
        return appendingPath(QStringLiteral("guides/privacy")).resolved(QUrl(QStringLiteral("#privacy-settings")));
    });
}

const QUrl& Configuration::userActivitiesURL() const {
    return userActivitiesURL_.get(urlWithPath(this, "api/v1/user_activities"));
}

const QUrl& Configuration::userActivitiesSummaryURL() const {
    return userActivitiesSummaryURL_.get(urlWithPath(this, "api/v1/user_activities/summary"));
}

const QUrl& Configuration::approvedListURL() const {
    return approvedListURL_.get(urlWithPath(this, "api/v1/approved_list"));
}

const QUrl& Configuration::unlistedTotalsURL() const {
    return unlistedTotalsURL_.get(urlWithPath(this, "api/v1/unlisted_totals"));
}

const QUrl& Configuration::automationPrivacySettingsURL() {
    // A fixed system URL that needs no dictionary, which is why the accessor is static.
    static const QUrl url(QStringLiteral("x-apple.systempreferences:com.apple.preference.security?Privacy_Automation"));
    return url;
}

} // namespace tarnwell
