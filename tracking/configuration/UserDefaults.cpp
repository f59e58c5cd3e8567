#include "tracking/configuration/UserDefaults.h"

#include "tracking/configuration/ApplicationId.h"

#include <QStandardPaths>

// QSettings keeps the typed value in memory, but its INI file stores only text: read back from the file, a bool is
// the string "true" or "false", a list of one string is that string and an empty list is an invalid QVariant. Each
// key holds one type that its caller knows, so the getters accept both forms.

namespace tarnwell {

namespace {

// Saved at once, so that a crash or a kill right after a change loses nothing.
void save(QSettings& settings) {
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning("Could not save the settings to %s", qUtf8Printable(settings.fileName()));
}

} // namespace

QString UserDefaults::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QLatin1String(applicationId) + QStringLiteral("/settings.ini");
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent), settings_(filePath, QSettings::IniFormat) {}

bool UserDefaults::contains(const QString& key) const {
    return settings_.contains(key);
}

std::optional<bool> UserDefaults::boolValue(const QString& key) const {
    if (!settings_.contains(key))
        return std::nullopt;
    const QVariant value = settings_.value(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString();
        if (text == QLatin1String("true"))
            return true;
        if (text == QLatin1String("false"))
            return false;
    }
    return std::nullopt;
}

std::optional<QString> UserDefaults::string(const QString& key) const {
    if (!settings_.contains(key))
        return std::nullopt;
    return settings_.value(key).toString();
}

std::optional<QStringList> UserDefaults::stringList(const QString& key) const {
    if (!settings_.contains(key))
        return std::nullopt;
    // An invalid value (an empty list read from the file) gives the empty list; a single string gives a list of it.
    return settings_.value(key).toStringList();
}

void UserDefaults::setBool(const QString& key, bool value) {
    write(key, value);
}

void UserDefaults::setString(const QString& key, const QString& value) {
    write(key, value);
}

void UserDefaults::setStringList(const QString& key, const QStringList& value) {
    write(key, value);
}

void UserDefaults::remove(const QString& key) {
    if (!settings_.contains(key))
        return;
    settings_.remove(key);
    save(settings_);
    emit changed(key);
}

void UserDefaults::write(const QString& key, const QVariant& value) {
    settings_.setValue(key, value);
    save(settings_);
    emit changed(key);
}

} // namespace tarnwell
