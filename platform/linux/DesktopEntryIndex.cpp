#include "platform/linux/DesktopEntryIndex.h"

#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QStandardPaths>

#include <glib.h>

#include <algorithm>
#include <memory>

namespace tarnwell {
namespace {

struct KeyFileFree {
    void operator()(GKeyFile* keyFile) const { g_key_file_free(keyFile); }
};
using KeyFile = std::unique_ptr<GKeyFile, KeyFileFree>;

// Takes a string GLib allocated; null (a missing key) becomes empty.
QString adopt(gchar* text) {
    const QString adopted = QString::fromUtf8(text);
    g_free(text);
    return adopted;
}

QString value(GKeyFile* keyFile, const char* key) {
    return adopt(g_key_file_get_string(keyFile, G_KEY_FILE_DESKTOP_GROUP, key, nullptr));
}

// The first word of Exec after its quoting rules, which are the shell's: inside double quotes a backslash escapes
// '"', '`', '$' and '\'.
QString program(const QString& exec) {
    gchar** arguments = nullptr;
    if (!g_shell_parse_argv(exec.toUtf8().constData(), nullptr, &arguments, nullptr))
        return {};
    const QString first = QString::fromUtf8(arguments[0]);
    g_strfreev(arguments);
    return first;
}

} // namespace

QStringList DesktopEntryIndex::applicationFolders() {
    QStringList folders;
    for (const QString& dataDirectory : QStandardPaths::standardLocations(QStandardPaths::GenericDataLocation))
        folders.append(dataDirectory + QStringLiteral("/applications"));
    return folders;
}

DesktopEntryIndex::DesktopEntryIndex(const QStringList& applicationFolders) {
    QSet<QString> seenIds;
    for (const QString& folder : applicationFolders)
        addEntries(folder, seenIds);
}

// GIO's GDesktopAppInfo is not the loader: it drops every entry whose program is not on this process's PATH (the
// window in front of the user proves its application is installed, whatever PATH we were given), and its executable
// is the first space-separated word of Exec, quotes and all.
void DesktopEntryIndex::addEntries(const QString& applicationsDirectory, QSet<QString>& seenIds) {
    if (!QFileInfo(applicationsDirectory).isDir())
        return;
    foldersRead_.append(applicationsDirectory);
    QDirIterator files(applicationsDirectory, QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (files.fileInfo().isDir()) {
            foldersRead_.append(path);
            continue;
        }
        if (!path.endsWith(QLatin1String(".desktop")))
            continue;
        // The id of applications/vendor/tool.desktop is vendor-tool.
        QString id = path.mid(applicationsDirectory.size() + 1);
        id.chop(QStringLiteral(".desktop").size());
        id.replace(u'/', u'-');
        // Also an entry marked Hidden (deleted by the user) or unreadable hides the one below.
        if (seenIds.contains(id))
            continue;
        seenIds.insert(id);
        const KeyFile keyFile(g_key_file_new());
        if (!g_key_file_load_from_file(keyFile.get(), QFile::encodeName(path).constData(), G_KEY_FILE_NONE, nullptr) ||
            value(keyFile.get(), G_KEY_FILE_DESKTOP_KEY_TYPE) != QStringLiteral(G_KEY_FILE_DESKTOP_TYPE_APPLICATION) ||
            g_key_file_get_boolean(keyFile.get(), G_KEY_FILE_DESKTOP_GROUP, G_KEY_FILE_DESKTOP_KEY_HIDDEN, nullptr))
            continue;
        // A null locale asks for the session's languages.
        const QString name = adopt(g_key_file_get_locale_string(keyFile.get(), G_KEY_FILE_DESKTOP_GROUP,
                                                                G_KEY_FILE_DESKTOP_KEY_NAME, nullptr, nullptr));
        entries_.push_back({id, name, value(keyFile.get(), G_KEY_FILE_DESKTOP_KEY_STARTUP_WM_CLASS),
                            program(value(keyFile.get(), G_KEY_FILE_DESKTOP_KEY_EXEC))});
    }
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::findById(const QString& id) const {
    const auto entry = std::ranges::find(entries_, id, &Entry::id);
    return entry != entries_.end() ? std::optional(*entry) : std::nullopt;
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::findByWindowClass(const QString& instance,
                                                                             const QString& windowClass) const {
    for (const Entry& entry : entries_)
        if (!entry.startupWMClass.isEmpty() &&
            (entry.startupWMClass == windowClass || entry.startupWMClass == instance))
            return entry;
    for (const Entry& entry : entries_)
        if (entry.id.compare(windowClass, Qt::CaseInsensitive) == 0 ||
            entry.id.compare(instance, Qt::CaseInsensitive) == 0)
            return entry;
    return std::nullopt;
}

std::optional<DesktopEntryIndex::Entry> DesktopEntryIndex::findByExecutable(const QString& path) const {
    const QString name = QFileInfo(path).fileName();
    std::optional<Entry> match;
    for (const Entry& entry : entries_) {
        const bool starts =
            entry.executable.contains(u'/') ? entry.executable == path : !name.isEmpty() && entry.executable == name;
        if (!starts)
            continue;
        if (match)
            return std::nullopt;
        match = entry;
    }
    return match;
}

} // namespace tarnwell
