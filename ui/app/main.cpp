// Tarnwell: a tray application that measures how the signed-in user spends time at the computer and uploads it to
// the user's account. Takes no arguments; its build values come from the Info.json installed beside it.

#include "platform/autostart/AutostartEntry.h"
#include "platform/dbus/AccessibilitySwitch.h"
#include "platform/dbus/LogindShutdownMonitor.h"
#include "platform/instance/SingleInstance.h"
#include "platform/keychain/KeychainHelper.h"
#include "platform/process/QuitSignals.h"
#include "sync/auth/AccountState.h"
#include "sync/network/QtURLSession.h"
#include "tracking/configuration/ApplicationId.h"
#include "tracking/configuration/UserDefaults.h"
#include "tracking/services/FreedMemory.h"
#include "ui/app/AppDelegate.h"
#include "platform/linux/LinuxTrackingPlatform.h"
#include "ui/app/MenuBarExtra.h"
#include "ui/app/TarnwellApp.h"
#include "ui/theme/FontRegistry.h"
#include "ui/theme/SoftwareRendering.h"

#include <QApplication>
#include <QCoroTask>
#include <QDesktopServices>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Tarnwell_ThemePlugin)
Q_IMPORT_QML_PLUGIN(Tarnwell_MenuBarPlugin)

using namespace tarnwell;

namespace {

// Qt aborts without a word a user would understand when it finds no display; say what is missing instead.
bool hasDisplay() {
    return qEnvironmentVariableIsSet("QT_QPA_PLATFORM") || !qEnvironmentVariableIsEmpty("DISPLAY") ||
           !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

} // namespace

int main(int argc, char* argv[]) {
    if (!hasDisplay()) {
        std::fputs("tarnwell: no display to show the tray icon on: start it inside a desktop session "
                   "(DISPLAY or WAYLAND_DISPLAY is not set)\n",
                   stderr);
        return 1;
    }
    mapLargeBlocksOnTheirOwn();
    useSoftwareRendering();
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwell"));
    QGuiApplication::setDesktopFileName(QLatin1String(applicationId));

    // A second launch shows the running instance's window and ends: two trackers would upload the same time twice.
    const std::unique_ptr<SingleInstance> instance = SingleInstance::claim(QLatin1String(applicationId));
    if (!instance)
        return 0;

    FontRegistry::registerFonts(FontRegistry::bundledFontsDirectory());
    const Configuration& configuration = Configuration::shared();
    UserDefaults defaults;
    AccountState account(defaults);
    // The start-up reads the tokens, which the Secret Service gives off the main thread: the event loop turns while
    // they come, and a keyring that does not answer delays the start by the keychain's short time-out at most.
    const auto keychainHelper = std::make_shared<KeychainHelper>(configuration);
    QCoro::waitFor(keychainHelper->load());
    // Declared before the delegate, which keeps the coordinator that listens to these services until the end.
    LinuxTrackingPlatform platform(currentDesktopSession(), NotificationCenter::workspace(), QDBusConnection::sessionBus(),
                                   QDBusConnection::systemBus());
    AppDelegate appDelegate(configuration, platform.timerProvider());
    application.installEventFilter(&appDelegate);
    // A launch during the final upload waits for this process to end and runs in its place.
    QObject::connect(&appDelegate, &AppDelegate::terminationStarted, instance.get(), &SingleInstance::quitStarted);
    // Without them (never expected) SIGTERM ends the program at once, losing what the final upload would send.
    const std::unique_ptr<QuitSignals> quitSignals = QuitSignals::install();
    if (quitSignals)
        QObject::connect(quitSignals.get(), &QuitSignals::quitRequested, &appDelegate,
                         &AppDelegate::terminationSignalled);
    // Its inhibitor goes with the program, after the final upload.
    LogindShutdownMonitor shutdownMonitor(QDBusConnection::systemBus());
    QObject::connect(&shutdownMonitor, &LogindShutdownMonitor::shutdownStarting, &appDelegate,
                     &AppDelegate::applicationShouldTerminate);

    TarnwellApp tarnwell({
        .appDelegate = appDelegate,
        .account = account,
        .defaults = defaults,
        .configuration = configuration,
        .keychainHelper = keychainHelper,
        .urlSession = std::make_shared<QtURLSession>(),
        .makeUserActivityController =
            [&](std::shared_ptr<AuthController> authController) -> std::shared_ptr<UserActivityControllerProtocol> {
            return makeUserActivityController(std::move(authController), defaults, platform.trackingPlatform(),
                                              configuration);
        },
        .registerLoginItem =
            [] {
                const std::optional<QString> failure =
                    AutostartEntry(QLatin1String(applicationId), QStringLiteral("Tarnwell"),
                                   QCoreApplication::applicationFilePath())
                        .install();
                if (failure)
                    qWarning("The application was not added to the session's autostart: %s", qPrintable(*failure));
                return !failure;
            },
    });

    AccessibilitySwitch accessibilitySwitch(QDBusConnection::sessionBus());
    MenuBarExtra scene({
        .userActivityController = tarnwell.userActivityController(),
        .account = account,
        .defaults = defaults,
        .configuration = configuration,
        .timerProvider = platform.timerProvider(),
        .statusBarIconState = tarnwell.statusBarIconState(),
        .appDelegate = appDelegate,
        .openURL = [](const QUrl& url) { QDesktopServices::openUrl(url); },
        .accessibilitySwitch = accessibilitySwitch,
    });
    QObject::connect(instance.get(), &SingleInstance::activationRequested, &scene, &MenuBarExtra::showWindow);
    return application.exec();
}
