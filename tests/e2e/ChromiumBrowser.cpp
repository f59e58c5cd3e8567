#include "tests/e2e/ChromiumBrowser.h"

#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/TiedProcess.h"
#include "tests/e2e/X11Desktop.h"

#include <QDir>
#include <QStandardPaths>
#include <QTest>

#include <csignal>

namespace tarnwell::testing {

namespace {

const QString program = QStringLiteral("chromium");

} // namespace

bool ChromiumBrowser::isInstalled() {
    return !QStandardPaths::findExecutable(program).isEmpty();
}

ChromiumBrowser::ChromiumBrowser(bool accessibility, const QStringList& urls, const BrowserAppearance& appearance) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(appearance.environment);
    if (accessibility)
        environment.insert(QStringLiteral("ACCESSIBILITY_ENABLED"), QStringLiteral("1"));
    else
        environment.remove(QStringLiteral("ACCESSIBILITY_ENABLED"));
    process_.setProcessEnvironment(environment);
    // As root Chromium runs only without its sandbox; the password store would ask the keyring for a prompt.
    startTiedToTest(process_, program,
                    QStringList{QStringLiteral("--no-sandbox"), QStringLiteral("--user-data-dir=") + profile_.path(),
                                QStringLiteral("--class=") + appearance.windowClass, QStringLiteral("--no-first-run"),
                                QStringLiteral("--no-default-browser-check"),
                                QStringLiteral("--disable-background-networking"),
                                QStringLiteral("--disable-component-update"), QStringLiteral("--disable-sync"),
                                QStringLiteral("--disable-gpu"), QStringLiteral("--password-store=basic")} +
                        appearance.arguments + urls);
    process_.waitForStarted();
}

void ChromiumBrowser::restart() {
    resume();
    stop(process_);
    startTiedToTest(process_, process_.program(), process_.arguments());
    process_.waitForStarted();
}

void ChromiumBrowser::openWindow(const QString& url) {
    windowLauncher_.setProcessEnvironment(process_.processEnvironment());
    QStringList arguments = process_.arguments();
    arguments.erase(std::remove_if(arguments.begin(), arguments.end(),
                                   [](const QString& argument) { return !argument.startsWith(QLatin1String("--")); }),
                    arguments.end());
    startTiedToTest(windowLauncher_, process_.program(), arguments << QStringLiteral("--new-window") << url);
    windowLauncher_.waitForFinished(patience);
}

ChromiumBrowser::~ChromiumBrowser() {
    stop(windowLauncher_);
    resume();
    stop(process_);
    // The profile holds files the browser made read-only, which the temporary directory alone would leave behind.
    QDir(profile_.path()).removeRecursively();
}

xcb_window_t ChromiumBrowser::waitForWindow() const {
    const X11Desktop desktop;
    QList<xcb_window_t> windows;
    if (!QTest::qWaitFor([&] { return !(windows = desktop.listedWindows(pid())).isEmpty(); }, patience))
        return XCB_WINDOW_NONE;
    return windows.constFirst();
}

void ChromiumBrowser::pause() const {
    ::kill(static_cast<pid_t>(pid()), SIGSTOP);
}

void ChromiumBrowser::resume() const {
    if (process_.state() != QProcess::NotRunning)
        ::kill(static_cast<pid_t>(pid()), SIGCONT);
}

} // namespace tarnwell::testing
