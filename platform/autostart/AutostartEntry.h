#pragma once

#include <QString>

#include <optional>

namespace tarnwell {

// The application as a freedesktop autostart entry, which desktop sessions start when the user logs in: a desktop
// file named after the application id in $XDG_CONFIG_HOME/autostart.
class AutostartEntry final {
public:
    // `executablePath` is the installed executable's absolute path.
    AutostartEntry(QString applicationId, QString name, QString executablePath);

    QString filePath() const;
    // Writes the entry, replacing an earlier one in a single step; the reason when it could not be written, and then
    // an earlier entry stays as it was.
    std::optional<QString> install() const;

private:
    QString applicationId_;
    QString name_;
    QString executablePath_;
};

} // namespace tarnwell
