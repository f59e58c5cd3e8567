/*
 * Builds the tracking coordinator and everything it drives from the platform services and the
 * configuration. makeSessionBatchController wires the web-session controllers, which poll browsers
 * through scripts, into a session batch controller whose batch is built on the user defaults.
 * makeUserActivityController then adds three parts: the category list store on its own anonymous
 * network session, the unlisted-time reporter that reads that store, and the activity API
 * dispatcher, which works through the sign-in's controller. Every part is handed the same clock,
 * platform.now.
 */
#include "sync/activity/UserActivityControllerFactory.h"

#include "sync/ApplicationSupportFile.h"
#include "sync/activity/SessionBatchAPIDispatcher.h"
#include "sync/auth/AuthController.h"
#include "sync/network/CrossHostRedirectGuard.h"
#include "sync/network/QtURLSession.h"
#include "sync/unlisted/UnlistedTimeReporter.h"
#include "tracking/records/SessionBatch.h"
#include "tracking/records/WebSession.h"
#include "tracking/web/AppleScriptService.h"
#include "tracking/web/WebSessionController.h"

namespace tarnwell {

namespace {

// platform.timerProvider is dereferenced here, so it must not be null.
std::shared_ptr<SessionBatchController> makeSessionBatchController(UserDefaults& defaults,
                                                                   const TrackingPlatform& platform,
                                                                   const Configuration& configuration) {
    const Clock now = platform.now;
    // The permission store here is the process-wide shared one, the same store the coordinator
    // later receives. The resulting factory is handed to the batch controller by move.
    WebSessionControllerFactory webSessionControllers = WebSessionController::factory({
        .scriptService = std::make_shared<AppleScriptService>(),
        .errorLogger = platform.errorLogger,
        .timerProvider = platform.timerProvider,
        .webSessionType = [](const QString& domain,
                             const QDateTime& start) { return std::make_shared<WebSession>(domain, start); },
        .permissionStore = &AutomationPermissionStore::shared(),
        .clock = now,
        .webPollingInterval = configuration.webPollingInterval(),
        .minWebSessionDuration = configuration.minWebSessionSeconds(),
        .scriptType = platform.scriptType,
    });
    // Each call makes a new SessionBatch over the given defaults. All minimum session durations
    // and polling intervals come from configuration.
    return std::make_shared<SessionBatchController>(SessionBatchController::Dependencies{
        .sessionBatch = std::make_shared<SessionBatch>(defaults),
        .workspace = platform.workspace,
        .workspaceNotificationCenter = platform.workspaceNotificationCenter,
        .distributedNotificationCenter = platform.distributedNotificationCenter,
        .timerProvider = *platform.timerProvider,
        .clock = now,
        .eventSource = platform.eventSource,
        .eventTracker = platform.eventTracker,
        .webSessionControllerFactory = std::move(webSessionControllers),
        .minAppSessionSeconds = configuration.minAppSessionSeconds(),
        .idlePollingInterval = configuration.idlePollingInterval(),
        .minIdleTime = configuration.minIdleTime(),
        .minMusicSessionSeconds = configuration.minMusicSessionSeconds(),
    });
}

} // namespace

// authController is dereferenced for its network session and keychain helper, so it must not be
// null. The category list store made below is shared: the reporter and the coordinator hold the
// same instance.
std::shared_ptr<UserActivityController> makeUserActivityController(std::shared_ptr<AuthController> authController,
                                                                   UserDefaults& defaults, TrackingPlatform platform,
                                                                   const Configuration& configuration) {
    // The category list carries nothing of the user: it is fetched without cookies, cache or credentials.
    auto approvedListStore = std::make_shared<ApprovedListStore>(ApprovedListStore::Dependencies{
        .urlSession = std::make_shared<QtURLSession>(URLSessionConfiguration::makeAnonymous()),
        .redirectGuard = CrossHostRedirectGuard::shared(),
        .approvedListURL = configuration.approvedListURL(),
        .now = platform.now,
        .filePath = applicationSupportFile(QStringLiteral("approved-list.json")),
    });
    // The production dependencies are taken as they come except for the clock. The next line
    // replaces it with the platform's, so the reporter's times match every other part's.
    UnlistedTimeReporter::Dependencies reporterDependencies = UnlistedTimeReporter::productionDependencies(
        approvedListStore, defaults, *platform.timerProvider, configuration);
    reporterDependencies.now = platform.now;

    // timerProvider and defaults are stored as references, so the platform's timer provider and
    // the caller's defaults must outlive the controller.
    return std::make_shared<UserActivityController>(UserActivityController::Dependencies{
        .timeBetweenAPISendsInSeconds = configuration.secondsBetweenAPISends(),
        .errorLogger = platform.errorLogger,
        .timerProvider = *platform.timerProvider,
        .timeZoneProvider = platform.timeZoneProvider,
        .now = platform.now,
        .apiDispatcher = std::make_shared<SessionBatchAPIDispatcher>(authController, configuration, platform.now,
                                                                     platform.timeZoneProvider, platform.errorLogger),
        .urlSession = authController->urlSession(),
        .sessionBatchController = makeSessionBatchController(defaults, platform, configuration),
        .keychainHelper = authController->keychainHelper(),
        .defaults = defaults,
        .authController = authController,
        .automationPermissionStore = AutomationPermissionStore::shared(),
        .approvedListStore = approvedListStore,
        .unlistedTimeReporter = std::make_shared<UnlistedTimeReporter>(std::move(reporterDependencies)),
    });
}

} // namespace tarnwell
