// Stub: replaced by the sign-in screen's implementation.
#include "ui/menubar/LoginViewModel.h"

#include "sync/activity/UserActivityControllerProtocol.h"

namespace tarnwell {

LoginViewModel::LoginViewModel(Dependencies dependencies, QObject* parent)
    : QObject(parent), userActivityController_(dependencies.userActivityController),
      authController_(dependencies.userActivityController.authController()), defaults_(dependencies.defaults),
      configuration_(dependencies.configuration), desktop_(std::move(dependencies.desktop)) {}
void LoginViewModel::setUsername(const QString&) {}
void LoginViewModel::setPassword(const QString&) {}
bool LoginViewModel::canSubmit() const { return false; }
QUrl LoginViewModel::forgotPasswordURL() const { return {}; }
QUrl LoginViewModel::rootURL() const { return {}; }
void LoginViewModel::logIn() {}
void LoginViewModel::dismiss() {}
void LoginViewModel::openAndCloseMenu(const QUrl&) {}
void LoginViewModel::minimize() {}
void LoginViewModel::quit() {}

} // namespace tarnwell
