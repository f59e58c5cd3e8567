/*
 * Supplies a copy of KWin's program in a temporary directory and starts that copy through
 * HeadlessCompositor on a virtual output with a fixed socket name.
 */
#include "tests/desktops/HeadlessKWin.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QStandardPaths>

namespace tarnwell::testing {

// directory_ is declared before path_, so it already exists when path_ takes a file name inside
// it.
RunnableKWinProgram::RunnableKWinProgram() : path_(directory_.filePath(QStringLiteral("kwin_wayland"))) {
    QFile::copy(QStandardPaths::findExecutable(QStringLiteral("kwin_wayland")), path_);
}

// RunnableKWinProgram is the first base, so it is built first and path_ already names the copy
// when HeadlessCompositor starts it.
HeadlessKWin::HeadlessKWin()
    : HeadlessCompositor(path_,
                         {QStringLiteral("--virtual"), QStringLiteral("--socket"), socketName,
                          QStringLiteral("--no-lockscreen"), QStringLiteral("--no-global-shortcuts"),
                          QStringLiteral("--no-kactivities")},
                         socketName) {}

bool HeadlessKWin::isOnBus() {
    return QDBusConnection::sessionBus().interface()->isServiceRegistered(QStringLiteral("org.kde.KWin"));
}

} // namespace tarnwell::testing
