#pragma once

#include "tests/desktops/HeadlessCompositor.h"

#include <QTemporaryDir>

namespace tarnwell::testing {

// KWin's program carries a file capability (cap_sys_resource), which a process whose bounding set lacks it (a
// container) may not execute; a copy without the capability runs the same. The copy lives as long as this object.
class RunnableKWinProgram {
protected:
    RunnableKWinProgram();

    QTemporaryDir directory_;
    QString path_;
};

// KWin (kwin_wayland) run headless on a virtual output for one test, with its Wayland socket named `socketName`, on
// the test's session bus, without the lock screen, global shortcuts or activities that a test does not drive.
class HeadlessKWin : private RunnableKWinProgram, public HeadlessCompositor {
public:
    static inline const QString socketName = QStringLiteral("tarnwell-kwin");

    HeadlessKWin();

    // True once KWin has taken its name on the session bus.
    static bool isOnBus();
};

} // namespace tarnwell::testing
