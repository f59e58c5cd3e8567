#include "tests/e2e/InstalledApplication.h"

#include "tests/e2e/TiedProcess.h"
#include "tracking/configuration/ApplicationId.h"

#include <QDir>
#include <QFile>

namespace tarnwell::testing {

InstalledApplication::InstalledApplication(const nlohmann::json& infoValues) : error_(make(infoValues)) {}

nlohmann::json InstalledApplication::localValues(const QUrl& rootURL, const nlohmann::json& more) {
    nlohmann::json values = {
        {"ROOT_URL", rootURL.toString().toStdString()},
        {"ENVIRONMENT", "Development"},
        {"SENTRY_DSN", ""},
    };
    values.update(more);
    return values;
}

QString InstalledApplication::make(const nlohmann::json& infoValues) {
    if (!prefix_.isValid())
        return prefix_.errorString();
    const QDir prefix(prefix_.path());
    const QString dataDir = QStringLiteral("share/") + QLatin1String(applicationId);
    if (!prefix.mkpath(QStringLiteral("bin")) || !prefix.mkpath(dataDir))
        return QStringLiteral("cannot make the prefix's folders in ") + prefix.path();
    if (!QFile::copy(QStringLiteral(TARNWELL_EXECUTABLE), executable()))
        return QStringLiteral("cannot copy " TARNWELL_EXECUTABLE);
    // The fonts, and the KWin script that the program runs on KDE Plasma on Wayland.
    for (const QString& shared : {QStringLiteral("fonts"), QStringLiteral("kwin")})
        if (!QFile::link(QStringLiteral(TARNWELL_BUILD_DATA_DIR "/") + shared,
                         prefix.filePath(dataDir + QLatin1Char('/') + shared)))
            return QStringLiteral("cannot link the ") + shared;

    QFile built(QStringLiteral(TARNWELL_BUILD_DATA_DIR "/Info.json"));
    if (!built.open(QIODevice::ReadOnly))
        return built.fileName() + QStringLiteral(": ") + built.errorString();
    nlohmann::ordered_json info = nlohmann::ordered_json::parse(built.readAll().toStdString());
    for (const auto& [key, value] : infoValues.items())
        info[key] = value;
    QFile written(prefix.filePath(dataDir + QStringLiteral("/Info.json")));
    if (!written.open(QIODevice::WriteOnly) || written.write(QByteArray::fromStdString(info.dump(2))) <= 0)
        return written.fileName() + QStringLiteral(": ") + written.errorString();
    return {};
}

void InstalledApplication::start(QProcess& process, Accessibility accessibility, QProcess::ProcessChannelMode channels,
                                 const QProcessEnvironment& display) const {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.insert(display);
    // Qt publishes a Qt Quick window over AT-SPI only when asked to (no screen reader runs here).
    if (accessibility == Accessibility::published)
        environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    process.setProcessEnvironment(environment);
    startTiedToTest(process, executable(), {}, channels);
}

} // namespace tarnwell::testing
