#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>

namespace tarnwell::testing {

// An X server of the test's own (Xvfb on the first free display) with openbox as its window manager, which the test
// may take away under its clients, as the end of a session or a crash of the server does. Ends with the object.
class PrivateXServer {
public:
    PrivateXServer();
    ~PrivateXServer();
    PrivateXServer(const PrivateXServer&) = delete;
    PrivateXServer& operator=(const PrivateXServer&) = delete;

    // What went wrong starting the server or its window manager; empty once both serve.
    const QString& error() const { return error_; }
    // The display's name, such as ":5".
    const QString& display() const { return display_; }
    // The environment of a client of this display.
    QProcessEnvironment clientEnvironment() const;

    // Kills the server (SIGKILL) and returns once it has exited: its clients' connections break at once.
    void kill();

private:
    QString start();

    QTemporaryDir scratch_;
    QProcess server_;
    QProcess windowManager_;
    QString display_;
    QString error_;
};

} // namespace tarnwell::testing
