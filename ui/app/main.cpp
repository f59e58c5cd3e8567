// Tarnwell: a tray application that measures how the signed-in user spends time at the computer and uploads it to
// the user's account. Takes no arguments; its build values come from the Info.json installed beside it.

#include "platform/instance/SingleInstance.h"
#include "tracking/configuration/ApplicationId.h"
#include "tracking/services/FreedMemory.h"
#include "ui/app/CompositionRoot.h"
#include "ui/theme/EnabledStateAccessibility.h"
#include "ui/theme/MaskedKeysApplication.h"
#include "ui/theme/MaskedTextAccessibility.h"
#include "ui/theme/SoftwareRendering.h"

#include <QApplication>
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
    MaskedKeysApplication<QApplication> application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tarnwell"));
    QGuiApplication::setDesktopFileName(QLatin1String(applicationId));
    installMaskedTextAccessibility();
    installEnabledStateAccessibility();

    // A second launch shows the running instance's window and ends: two trackers would upload the same time twice.
    const std::unique_ptr<SingleInstance> instance = SingleInstance::claim(QLatin1String(applicationId));
    if (!instance)
        return 0;

    const CompositionRoot root(*instance);
    if (root.hasEndedDuringStartUp())
        return 0;
    return application.exec();
}
