#pragma once

#include "sync/auth/AuthController.h"
#include "sync/network/QtURLSession.h"
#include "tests/support/FakeServiceProcess.h"
#include "tests/support/FakeUserActivityController.h"
#include "tests/support/InMemoryKeychain.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/support/RecordedDesktop.h"
#include "tracking/configuration/UserDefaults.h"
#include "ui/menubar/MenuBarViewModel.h"

#include <QObject>
#include <QTemporaryDir>
#include <QtQml/qqmlregistration.h>

namespace tarnwell::testing {

// The popover as the application builds it, signed out, over a real sign-in against tools/fake-service and a
// coordinator that only counts its calls.
class MenuBarHarness : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(MenuBarViewModel* viewModel READ viewModel CONSTANT)
    Q_PROPERTY(QObject* desktop READ desktop CONSTANT)
    Q_PROPERTY(QString demoEmail READ demoEmail CONSTANT)
    Q_PROPERTY(QString demoPassword READ demoPassword CONSTANT)
    Q_PROPERTY(int flushCalls READ flushCalls CONSTANT)

public:
    explicit MenuBarHarness(QObject* parent = nullptr);

    MenuBarViewModel* viewModel() { return viewModel_.get(); }
    QObject* desktop() { return &desktop_; }
    static QString demoEmail() { return QLatin1String(FakeServiceProcess::demoEmail); }
    static QString demoPassword() { return QLatin1String(FakeServiceProcess::demoPassword); }
    int flushCalls() const { return tracking_.flushCalls; }

    Q_INVOKABLE bool hasStoredUserName() const { return defaults_.contains(QStringLiteral("UserName")); }

private:
    FakeServiceProcess service_;
    QTemporaryDir dir_;
    UserDefaults defaults_{dir_.filePath(QStringLiteral("settings.ini"))};
    std::unique_ptr<Configuration> configuration_;
    std::shared_ptr<AuthController> auth_;
    FakeUserActivityController tracking_;
    ManualTimerProvider timers_;
    RecordedDesktop desktop_;
    std::unique_ptr<MenuBarViewModel> viewModel_;
};

} // namespace tarnwell::testing
