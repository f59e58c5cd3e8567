/*
 * Builds a list of installed applications once, at construction, from the .desktop files under
 * each XDG data directory's applications folder, and answers lookups on that list. Only each
 * file's [Desktop Entry] group is read; its localized Name, StartupWMClass and the program of Exec
 * fill an Entry. Directories are walked in the order the standard locations give. A set of seen
 * ids, shared across all directories, keeps the first file of each id, so a later directory never
 * overrides an earlier one. Lookups scan the list linearly in that same order.
 */
#include "platform/x11/DesktopEntryIndex.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSet>
#include <QStandardPaths>

#include <algorithm>
#include <map>

namespace tarnwell {
namespace {

using Group = std::map<QString, QString>;

// The keys of the [Desktop Entry] group; other groups (actions) are not the application.
Group desktopEntryGroup(const QString& path) {
    QFile file(path);
    Group group;
    // An unreadable file yields an empty group, which has no Type, so `addEntries` skips it.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return group;
    bool inGroup = false;
    while (!file.atEnd()) {
        const QString line = QString::fromUtf8(file.readLine()).trimmed();
        if (line.startsWith(u'[')) {
            // Every header line switches the state, so keys under a [Desktop Action ...] header
            // are ignored until another [Desktop Entry] header.
            inGroup = line == QStringLiteral("[Desktop Entry]");
            continue;
        }
        const qsizetype separator = line.indexOf(u'=');
        // `separator > 0` rejects blank lines, lines without '=' and lines that begin with it.
        // Emplace keeps the first value of a repeated key.
        if (inGroup && separator > 0 && !line.startsWith(u'#'))
            group.emplace(line.left(separator).trimmed(), line.mid(separator + 1).trimmed());
    }
    return group;
}

QString localized(const Group& group, const QString& key) {
    const QString locale = QLocale::system().name(); // e.g. de_CH
    // Tries the full locale, then its language alone, then the plain key: for de_CH, Name[de_CH],
    // then Name[de], then Name.
    for (const QString& suffix : {locale, locale.section(u'_', 0, 0)}) {
        const auto value = group.find(key + u'[' + suffix + u']');
        if (value != group.end())
            return value->second;
    }
    const auto value = group.find(key);
    return value != group.end() ? value->second : QString();
}

QString value(const Group& group, const QString& key) {
    const auto found = group.find(key);
    return found != group.end() ? found->second : QString();
}

QString program(const QString& exec) {
    // Takes the first space-separated word of Exec and strips one pair of surrounding quotes:
    // `"/opt/app/run" %U` gives /opt/app/run, and `tool %u` gives tool.
    QString first = exec.section(u' ', 0, 0, QString::SectionSkipEmpty);
    // The size check keeps a lone '"' from counting as both the opening and the closing quote.
    if (first.size() >= 2 && first.startsWith(u'"') && first.endsWith(u'"'))
        first = first.mid(1, first.size() - 2);
    return first;
}

} // namespace

DesktopEntryIndex::DesktopEntryIndex() {
    QSet<QString> seenIds;
    // On Linux, GenericDataLocation lists the user's data directory before the system ones, so the
    // user's own entry hides a system entry with the same id.
    for (const QString& dataDirectory : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        addEntries(dataDirectory + QStringLiteral("/applications"), seenIds);
}

void DesktopEntryIndex::addEntries(const QString& applicationsDirectory, QSet<QString>& seenIds) {
    QDirIterator files(applicationsDirectory, {QStringLiteral("*.desktop")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        // The id of applications/vendor/tool.desktop is vendor-tool.
        QString id = path.mid(applicationsDirectory.size() + 1);
        // Chopping by the suffix length is exact because the iterator's name filter admits only
        // files ending in .desktop.
        id.chop(QStringLiteral(".desktop").size());
        id.replace(u'/', u'-');
        // Also an entry marked Hidden (deleted by the user) hides the one below.
        if (seenIds.contains(id))
            continue;
        seenIds.insert(id);
        const Group group = desktopEntryGroup(path);
        // Only Type=Application entries that are not Hidden are kept, compared case-sensitively
        // with those exact strings; Link and Directory entries are dropped.
        if (value(group, QStringLiteral("Type")) != QStringLiteral("Application") ||
            value(group, QStringLiteral("Hidden")) == QStringLiteral("true"))
            continue;
        entries_.push_back({id, localized(group, QStringLiteral("Name")),
                            value(group, QStringLiteral("StartupWMClass")),
                            program(value(group, QStringLiteral("Exec")))});
    }
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::findById(const QString& id) const {
    // The first entry with exactly that id, which is the one from the earliest directory.
    const auto entry = std::ranges::find(entries_, id, &Entry::id);
    return entry != entries_.end() ? std::optional(*entry) : std::nullopt;
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::findByWindowClass(const QString& instance,
                                                                             const QString& windowClass) const {
    // StartupWMClass must equal the class or the instance exactly. An empty StartupWMClass is
    // excluded, since otherwise an empty WM_CLASS part would match every entry that lacks the key.
    for (const Entry& entry : entries_)
        if (!entry.startupWMClass.isEmpty() &&
            (entry.startupWMClass == windowClass || entry.startupWMClass == instance))
            return entry;
    // The id pass runs only after no entry in the whole list matched by StartupWMClass, so a
    // StartupWMClass match in a later entry beats an id match in an earlier one.
    for (const Entry& entry : entries_)
        if (entry.id.compare(windowClass, Qt::CaseInsensitive) == 0 ||
            entry.id.compare(instance, Qt::CaseInsensitive) == 0)
            return entry;
    return std::nullopt;
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::findByExecutable(const QString& path) const {
    // The file name lets a bare Exec program match a full path: the path /usr/bin/tool matches
    // Exec tool, while Exec /usr/bin/tool needs exactly that path.
    const QString name = QFileInfo(path).fileName();
    std::optional<Entry> match;
    for (const Entry& entry : entries_) {
        const bool starts =
            entry.executable.contains(u'/') ? entry.executable == path : !name.isEmpty() && entry.executable == name;
        if (!starts)
            continue;
        // A second match makes the program ambiguous, so nothing is returned rather than the
        // first.
        if (match)
            return std::nullopt;
        match = entry;
    }
    return match;
}

} // namespace tarnwell
