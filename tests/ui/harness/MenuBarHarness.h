/*
 * Declares a QML-registered harness that owns a signed-out ServiceSignIn, manual timers and a fake
 * accessibility switch. It exposes the menu bar view model built on them, the recorded desktop and
 * the demo credentials.
 */
#pragma once

#include "tests/support/FakeAccessibilitySwitch.h"
#include "tests/support/ManualTimerProvider.h"
#include "tests/ui/harness/ServiceSignIn.h"
#include "ui/menubar/MenuBarViewModel.h"

#include <QObject>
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

    MenuBarViewModel* viewModel() { return &viewModel_; }
    QObject* desktop() { return &signIn_.desktop; }
    static QString demoEmail() { return QLatin1String(FakeServiceProcess::demoEmail); }
    static QString demoPassword() { return QLatin1String(FakeServiceProcess::demoPassword); }
    // The fake coordinator's count of flush calls, read fresh on each call.
    int flushCalls() const { return signIn_.tracking.flushCalls; }

    // True once any name is stored, even an empty one, since only the presence of the optional is
    // checked.
    Q_INVOKABLE bool hasStoredUserName() const { return signIn_.account.userName().has_value(); }

private:
    ServiceSignIn signIn_;
    ManualTimerProvider timers_;
    FakeAccessibilitySwitch accessibility_;
    // Declared last, so the members it refers to are built before it and destroyed after it.
    MenuBarViewModel viewModel_;
};

} // namespace tarnwell::testing
