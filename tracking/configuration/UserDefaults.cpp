#include "tracking/configuration/UserDefaults.h"

#include "tracking/configuration/ApplicationId.h"

#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <iterator>
#include <utility>

// QSettings keeps the typed value in memory, but its INI file stores only text: read back from the file, a bool is
// the string "true" or "false", a list of one string is that string and an empty list is an invalid QVariant. Each
// key holds one type that its caller knows, so the getters accept both forms.

namespace tarnwell {

namespace {

// QSettings reads a value written "@Variant(...)" or "@DateTime(...)" by deserializing a QVariant of any streamable
// type from it, and Qt 6.4 sizes its buffers from the lengths inside before reading them: a line of fifty bytes can
// ask for gigabytes and end the process. UserDefaults never writes such values, so a file that may hold one was not
// written by it, and it is set aside (as "<file>.unreadable") before QSettings reads it: the defaults start empty, as
// at a first launch.
void setAsideIfForeign(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || !UserDefaults::mayHoldSerializedValue(file.readAll()))
        return;
    file.close();
    qWarning("Setting aside %s: it holds values these settings never write", qUtf8Printable(path));
    const QString aside = path + QStringLiteral(".unreadable");
    QFile::remove(aside);
    if (!QFile::rename(path, aside))
        QFile::remove(path);
}

const QString& checked(const QString& path) {
    setAsideIfForeign(path);
    return path;
}

// Saved at once, so that a crash or a kill right after a change loses nothing. A file changed on disk meanwhile is
// read again first, so it is checked again.
void save(QSettings& settings) {
    setAsideIfForeign(settings.fileName());
    settings.sync();
    if (settings.status() != QSettings::NoError)
        qWarning("Could not save the settings to %s", qUtf8Printable(settings.fileName()));
}

} // namespace

QString UserDefaults::standardFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + u'/' +
           QLatin1String(applicationId) + QStringLiteral("/settings.ini");
}

bool UserDefaults::mayHoldSerializedValue(QByteArrayView ini) {
    // The file's text with its escapes decoded as QSettings decodes a value's, quotes dropped as it drops them from
    // a value: the marker of any value it would read as serialized shows here, however the file spells it.
    static constexpr std::pair<char, char16_t> simpleEscapes[] = {
        {'a', u'\a'}, {'b', u'\b'}, {'f', u'\f'}, {'n', u'\n'},  {'r', u'\r'}, {'t', u'\t'},
        {'v', u'\v'}, {'"', u'"'},  {'?', u'?'},  {'\'', u'\''}, {'\\', u'\\'}};
    const auto hexDigit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    const auto isOctalDigit = [](char c) { return c >= '0' && c <= '7'; };

    QString text;
    text.reserve(ini.size());
    qsizetype i = 0;
    while (i < ini.size()) {
        const char c = ini[i++];
        if (c == '"')
            continue;
        if (c != '\\') {
            text += QChar(uchar(c));
            continue;
        }
        if (i == ini.size())
            break;
        const char escaped = ini[i++];
        if (const auto simple = std::ranges::find(simpleEscapes, escaped, &std::pair<char, char16_t>::first);
            simple != std::end(simpleEscapes)) {
            text += QChar(simple->second);
        } else if (escaped == 'x') {
            // As many hex digits as follow, kept to 16 bits; "\x" without one is dropped.
            if (i < ini.size() && hexDigit(ini[i]) >= 0) {
                char16_t value = 0;
                while (i < ini.size() && hexDigit(ini[i]) >= 0)
                    value = char16_t(value * 16 + hexDigit(ini[i++]));
                text += QChar(value);
            }
        } else if (isOctalDigit(escaped)) {
            char16_t value = char16_t(escaped - '0');
            while (i < ini.size() && isOctalDigit(ini[i]))
                value = char16_t(value * 8 + (ini[i++] - '0'));
            text += QChar(value);
        } else if (escaped == '\n' || escaped == '\r') {
            // A line break after a backslash joins the lines, CR LF or LF CR as one.
            if (i < ini.size() && (ini[i] == '\n' || ini[i] == '\r') && ini[i] != escaped)
                ++i;
        }
        // Any other escaped character is dropped with its backslash.
    }
    return text.contains(u"Variant(") || text.contains(u"DateTime(");
}

UserDefaults::UserDefaults(const QString& filePath, QObject* parent)
    : QObject(parent), settings_(checked(filePath), QSettings::IniFormat) {}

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
