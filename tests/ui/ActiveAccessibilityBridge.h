#pragma once

#include "platform/atspi/AccessibilityBus.h"

#include <QAccessible>
#include <QString>
#include <QTest>

namespace tarnwell::testing {

// Waits until Qt's accessibility bridge is active, as it is with a screen reader running: Qt Quick's controls publish
// their roles and states only then. The bridge joins the session's accessibility bus once its launcher runs, which
// asking for its address starts (the tests' wrapper runs a private session bus, and asks the bridge to join without a
// screen reader). Empty when active; otherwise why the test is to be skipped.
inline QString activateAccessibilityBridge() {
    if (AccessibilityBus::address(std::chrono::seconds(25)).isEmpty())
        return QStringLiteral("the session has no accessibility bus: at-spi2-core is not installed "
                              "(scripts/bootstrap installs it)");
    if (!QTest::qWaitFor([] { return QAccessible::isActive(); }, 20000))
        return QStringLiteral("no accessibility bridge turned active: run the test on a display with an "
                              "accessibility bus");
    return {};
}

} // namespace tarnwell::testing
