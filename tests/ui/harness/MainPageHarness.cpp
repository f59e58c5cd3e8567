/*
 * Builds the main page's view model over stores the test fills directly, turning QML-friendly
 * arguments into the stores' own types: summary maps become upload replies, reason strings become
 * connection statuses, and second offsets become times on the manual clock. The view model's link
 * and sign-out actions only record, then emit recorded, the change signal of openedLinks and
 * logOutCount.
 */
#include "tests/ui/harness/MainPageHarness.h"

#include "tests/support/TestConfiguration.h"

namespace tarnwell::testing {

namespace {

// An absent key gives nullopt, so that reply member stays empty; a present key goes through
// QVariant::value, which yields a default T when it cannot convert.
template <typename T>
std::optional<T> member(const QVariantMap& summary, const QString& key) {
    const auto found = summary.constFind(key);
    if (found == summary.cend())
        return std::nullopt;
    return found->value<T>();
}

} // namespace

// directory_, configuration_ and clock_ are declared before the members built from them, so each
// exists when it is passed on.
MainPageHarness::MainPageHarness(QObject* parent)
    : QObject(parent), defaults_(directory_.filePath(QStringLiteral("settings.ini"))),
      configuration_(testConfiguration()), stats_(300, clock_.clock()) {
    // Built last, after every store it refers to; as the last member it is also destroyed first.
    viewModel_ = std::make_unique<MainPageViewModel>(MainPageViewModel::Dependencies{
        .statsStore = stats_,
        .permissionStore = permissions_,
        .account = account_,
        .configuration = *configuration_,
        .timerProvider = timers_,
        .openAndCloseMenu =
            [this](const QUrl& url) {
                openedLinks_ << url.toString();
                emit recorded();
            },
        .logOut =
            [this] {
                ++logOutCount_;
                emit recorded();
            },
        .accessibilitySwitch = accessibility_});
}

// Kept out of the header, which only forward-declares Configuration, because destroying
// configuration_ through unique_ptr needs the complete type.
MainPageHarness::~MainPageHarness() = default;

void MainPageHarness::applySummary(const QVariantMap& summary) {
    ApiActivityUploadResponseData reply;
    reply.totalTime = member<qint64>(summary, QStringLiteral("totalTime"));
    reply.productivityRatio = member<double>(summary, QStringLiteral("productivityRatio"));
    reply.activeHushletsCount = member<qint64>(summary, QStringLiteral("activeHushletsCount"));
    reply.scheduledHushletsCount = member<qint64>(summary, QStringLiteral("scheduledHushletsCount"));
    reply.validHabitSuggestionsCount = member<qint64>(summary, QStringLiteral("validHabitSuggestionsCount"));
    reply.validHushletSuggestionsCount = member<qint64>(summary, QStringLiteral("validHushletSuggestionsCount"));
    // Example: 1.5 seconds ago becomes 1500 ms before the clock's now; the cast drops fractions of
    // a millisecond.
    if (const auto ago = member<double>(summary, QStringLiteral("lastUpdatedSecondsAgo")))
        reply.lastUpdated = clock_.now().addMSecs(-qint64(*ago * 1000));
    stats_.apply(reply);
}

void MainPageHarness::setConnectionStatus(const QString& reason, const QString& message) {
    // Matched case-sensitively; any other text, the empty string included, becomes a failure
    // carrying message.
    if (reason == QLatin1String("active"))
        stats_.setConnectionStatus(ConnectionStatus::active());
    else if (reason == QLatin1String("notAuthenticated"))
        stats_.setConnectionStatus(ConnectionStatus::failing({APIFailureReason::notAuthenticated}));
    else if (reason == QLatin1String("serverError"))
        stats_.setConnectionStatus(ConnectionStatus::failing({APIFailureReason::serverError}));
    else if (reason == QLatin1String("networkUnavailable"))
        stats_.setConnectionStatus(ConnectionStatus::failing({APIFailureReason::networkUnavailable}));
    else
        stats_.setConnectionStatus(ConnectionStatus::failing(APIFailureReason::withMessage(message)));
}

void MainPageHarness::denyBrowser(const QString& bundleIdentifier, const QString& appName, double secondsAfterStart) {
    // The clock does not move, so the offset is taken from one fixed now; a negative value records
    // an earlier time.
    permissions_.recordDenied(bundleIdentifier, appName, clock_.now().addMSecs(qint64(secondsAfterStart * 1000)));
}

void MainPageHarness::setUsername(const QString& username) {
    account_.setUserName(username);
}

} // namespace tarnwell::testing
