#pragma once

#include <QFile>
#include <QLibraryInfo>
#include <QStandardPaths>
#include <QTest>

#include <cstdio>

namespace tarnwell::testing {

// Why a test of a real desktop cannot run on this machine, empty when it can: the compositor's program or Qt's
// Wayland platform (for the test's windows) is missing.
inline QString missingDesktopProgram(const QString& program) {
    if (QStandardPaths::findExecutable(program).isEmpty())
        return program + QStringLiteral(" is not installed");
    if (!QFile::exists(QLibraryInfo::path(QLibraryInfo::PluginsPath) + QStringLiteral("/platforms/libqwayland-generic.so")))
        return QStringLiteral("Qt's Wayland platform (qt6-wayland) is not installed");
    return {};
}

// Runs the test object, or exits 77 (skipped) saying why it cannot run here.
template <typename Test>
int runDesktopTest(const QString& missing, int argc, char** argv) {
    if (!missing.isEmpty()) {
        std::fprintf(stderr, "SKIP: %s\n", qPrintable(missing));
        return 77;
    }
    Test test;
    return QTest::qExec(&test, argc, argv);
}

} // namespace tarnwell::testing
