/*
 * Runs a private display. start launches Xvfb and reads the display number it prints. It then
 * launches openbox on that display and waits for openbox's startup command to create a marker
 * file. Any failure becomes the error string. Both processes are killed if the test process dies,
 * and the destructor stops openbox before the server.
 */
#include "tests/e2e/PrivateXServer.h"

#include "tests/e2e/DesktopUser.h"
#include "tests/e2e/TiedProcess.h"

#include <QDeadlineTimer>
#include <QFile>

namespace tarnwell::testing {

// error_ is declared last, so every member start uses is already constructed when it runs.
PrivateXServer::PrivateXServer() : error_(start()) {}

PrivateXServer::~PrivateXServer() {
    stop(windowManager_);
    stop(server_);
}

QString PrivateXServer::start() {
    // Xvfb takes the first free display and writes its number once it accepts clients. Without -noreset it would
    // reset when its last client leaves.
    server_.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // "-displayfd 1" makes Xvfb write the number to its standard output, which the test reads
    // because only standard error is forwarded.
    startTiedToTest(server_, QStringLiteral("Xvfb"),
                    {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-nolisten"),
                     QStringLiteral("tcp"), QStringLiteral("-noreset"), QStringLiteral("-screen"), QStringLiteral("0"),
                     QStringLiteral("640x480x24")},
                    QProcess::ForwardedErrorChannel);
    // A single deadline of `patience` covers both waits, Xvfb's and openbox's, together.
    const QDeadlineTimer deadline(patience);
    // The loop ends once a whole line is buffered, or when waitForReadyRead fails on timeout or
    // exit.
    while (!server_.canReadLine() && server_.waitForReadyRead(int(deadline.remainingTime()))) {
    }
    const QByteArray number = server_.readLine().trimmed();
    // No line in time leaves number empty.
    if (number.isEmpty())
        return QStringLiteral("Xvfb did not start: ") + server_.errorString();
    // For example, "5" becomes ":5".
    display_ = QLatin1Char(':') + QString::fromLatin1(number);

    // openbox announces itself before it listens for windows; it runs the startup command once it does.
    const QString ready = scratch_.filePath(QStringLiteral("openbox-ready"));
    windowManager_.setProcessEnvironment(clientEnvironment());
    startTiedToTest(windowManager_, QStringLiteral("openbox"),
                    {QStringLiteral("--sm-disable"), QStringLiteral("--startup"), QStringLiteral("touch ") + ready});
    // The marker is polled every 50 ms; waitForFinished returning true means openbox has exited
    // and will never create it.
    while (!QFile::exists(ready)) {
        if (deadline.hasExpired() || windowManager_.waitForFinished(50))
            return QStringLiteral("openbox did not start on ") + display_;
    }
    return {};
}

QProcessEnvironment PrivateXServer::clientEnvironment() const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("XDG_SESSION_TYPE"));
    environment.insert(QStringLiteral("DISPLAY"), display_);
    return environment;
}

// Only the server is stopped; openbox keeps running until the destructor stops it.
void PrivateXServer::kill() {
    stop(server_);
}

} // namespace tarnwell::testing
