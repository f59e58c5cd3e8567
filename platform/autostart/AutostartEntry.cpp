#include "platform/autostart/AutostartEntry.h"

#include "sync/ReplaceFile.h"

#include <QDir>
#include <QStandardPaths>

namespace tarnwell {

namespace {

// The path as one argument of an Exec key: quoted, with the characters the quoting reserves escaped.
QString execArgument(const QString& path) {
    QString quoted;
    for (const QChar c : path) {
        if (c == u'"' || c == u'`' || c == u'$' || c == u'\\')
            quoted += u'\\';
        quoted += c;
    }
    quoted = u'"' + quoted + u'"';
    quoted.replace(u'%', QStringLiteral("%%"));
    // The key's value is itself a string with backslash escapes, read before the quoting is undone.
    quoted.replace(u'\\', QStringLiteral("\\\\"));
    return quoted;
}

} // namespace

AutostartEntry::AutostartEntry(QString applicationId, QString name, QString executablePath)
    : applicationId_(std::move(applicationId)), name_(std::move(name)), executablePath_(std::move(executablePath)) {}

QString AutostartEntry::filePath() const {
    return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/autostart/") +
           applicationId_ + QStringLiteral(".desktop");
}

std::optional<QString> AutostartEntry::install() const {
    if (!QDir::isAbsolutePath(executablePath_))
        return QStringLiteral("The executable path %1 is not absolute").arg(executablePath_);
    // A line break would end the key early and turn the rest of the path into a line of its own.
    if (executablePath_.contains(u'\n') || executablePath_.contains(u'\r'))
        return QStringLiteral("The executable path contains a line break");
    const QString contents = QStringLiteral("[Desktop Entry]\nType=Application\nName=%1\nExec=%2\n")
                                 .arg(name_, execArgument(executablePath_));
    return replaceFile(filePath(), contents.toUtf8());
}

} // namespace tarnwell
