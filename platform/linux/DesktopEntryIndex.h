#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace tarnwell {

// The applications installed for the session: the desktop entries in the applications/ folders of the XDG data
// directories, read once when the index is built, on the thread that builds it (LiveDesktopEntryIndex builds it anew
// when the folders change). An entry in an earlier directory hides one with the same id. Entries are read with GLib's
// key-file and command-line parsers, so escapes, quoting and localized keys follow the desktop-entry rules as the
// desktop itself reads them.
class DesktopEntryIndex {
public:
    struct Entry {
        QString id; // the desktop-file id without ".desktop"
        // Name in the session's language (LANGUAGE, LC_ALL, LC_MESSAGES, LANG; "sr@latin" before "sr").
        QString name;
        QString startupWMClass;
        // The program Exec starts, unquoted and unescaped: a path, or a name to find on the PATH. Empty when Exec
        // is missing or is not a well-formed command line.
        QString executable;
    };

    // The applications/ folders of the session's XDG data directories, the user's first.
    static QStringList applicationFolders();

    DesktopEntryIndex() : DesktopEntryIndex(applicationFolders()) {}
    // Reads the given applications/ folders, the first hiding the later ones.
    explicit DesktopEntryIndex(const QStringList& applicationFolders);

    // Every folder read: the applications/ folders that exist, with their subfolders.
    const QStringList& foldersRead() const { return foldersRead_; }

    std::optional<Entry> findById(const QString& id) const;
    // By StartupWMClass first, then by an id that equals the class or the instance, ignoring case.
    std::optional<Entry> findByWindowClass(const QString& instance, const QString& windowClass) const;
    // By the program of Exec; none when several entries start the same program (an interpreter, a launcher).
    std::optional<Entry> findByExecutable(const QString& path) const;

private:
    void addEntries(const QString& applicationsDirectory, QSet<QString>& seenIds);

    std::vector<Entry> entries_;
    QStringList foldersRead_;
};

} // namespace tarnwell
