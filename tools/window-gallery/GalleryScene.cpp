/*
 * Builds a menu bar popover over test fakes and a settings file in a temporary folder, then loads
 * its window from QML. The constructor gives the fake sign-in and the account the same sign-in
 * state and hands the view model references to the scene's members. show passes that view model to
 * the window as an initial property. The view model and window are declared after everything they
 * use, so they are destroyed first.
 */
#include "tools/window-gallery/GalleryScene.h"

#include "tests/support/TestConfiguration.h"

#include <QQmlComponent>

namespace tarnwell::gallery {

GalleryScene::GalleryScene(bool signedIn)
    : configuration_(testing::testConfiguration(QStringLiteral("https://tarnwell.app"), QStringLiteral("Test"),
                                                QStringLiteral("1.4.2"))) {
    auth_.hasAccessToken = signedIn;
    account_.setSignedIn(signedIn);
    if (signedIn)
        account_.setUserName(QStringLiteral("ada@example.com"));
    // Links the fake tracking controller to this scene's own fake sign-in.
    tracking_.auth = &auth_;
    popover_ = std::make_unique<MenuBarViewModel>(MenuBarViewModel::Dependencies{.userActivityController = tracking_,
                                                                                 .account = account_,
                                                                                 .defaults = defaults_,
                                                                                 .configuration = *configuration_,
                                                                                 .timerProvider = timers_,
                                                                                 .desktop = desktop_.actions(),
                                                                                 .accessibilitySwitch = accessibility_});
}

QQuickWindow* GalleryScene::show(QQmlEngine& engine) {
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Tarnwell/MenuBar/qml/shell/MenuBarWindow.qml")));
    if (component.isError()) {
        qCritical("%s", qPrintable(component.errorString()));
        return nullptr;
    }
    window_.reset(qobject_cast<QQuickWindow*>(
        component.createWithInitialProperties({{QStringLiteral("viewModel"), QVariant::fromValue(popover_.get())}})));
    // A root object that is not a QQuickWindow gives none here, with no message.
    if (!window_)
        return nullptr;
    window_->show();
    return window_.get();
}

} // namespace tarnwell::gallery
