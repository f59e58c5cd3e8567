#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <nlohmann/json.hpp>

namespace tarnwell::testing {

// The built `tarnwell` program as installed, in a private prefix: bin/tarnwell with share/<app id>/ beside it, holding
// the build's fonts and its Info.json with the given values written over the build's.
class InstalledApplication {
public:
    // Whether the window's items are published over AT-SPI for a test to find. They cost the program memory and
    // work that a user without a screen reader does not pay, so a measurement leaves them out.
    enum class Accessibility { published, off };

    explicit InstalledApplication(const nlohmann::json& infoValues);

    // The values that send the program's requests to the service at `rootURL` and report nothing anywhere else, with
    // `more` written over them.
    static nlohmann::json localValues(const QUrl& rootURL, const nlohmann::json& more = nlohmann::json::object());

    // What went wrong making the prefix; empty when it is ready.
    const QString& error() const { return error_; }
    QString executable() const { return prefix_.filePath(QStringLiteral("bin/tarnwell")); }

    // Starts the program on the test's X display, or on the display that `display` names (its variables written
    // over the test's environment); it ends with the test. Its output goes with the test's, unless `channels` lets
    // the test read its standard error.
    void start(QProcess& process, Accessibility accessibility = Accessibility::published,
               QProcess::ProcessChannelMode channels = QProcess::ForwardedChannels,
               const QProcessEnvironment& display = {}) const;

private:
    QString make(const nlohmann::json& infoValues);

    QTemporaryDir prefix_;
    QString error_;
};

} // namespace tarnwell::testing
