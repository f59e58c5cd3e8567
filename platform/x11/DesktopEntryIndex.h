#pragma once

#include <QSet>
#include <QString>

#include <optional>
#include <vector>

namespace tarnwell {

// The applications installed for the session: the desktop entries in the applications/ folders of the XDG data
// directories, read once when the index is built. An entry in an earlier directory hides one with the same id.
class DesktopEntryIndex {
public:
    struct Entry {
        QString id; // the desktop-file id without ".desktop"
        QString name;
        QString startupWMClass;
        QString executable; // the program of Exec, as written
    };

    DesktopEntryIndex();

    std::optional<Entry> findById(const QString& id) const;
    // By StartupWMClass first, then by an id that equals the class or the instance, ignoring case.
    std::optional<Entry> findByWindowClass(const QString& instance, const QString& windowClass) const;
    // By the program of Exec; none when several entries start the same program (an interpreter, a launcher).
    std::optional<Entry> findByExecutable(const QString& path) const;

private:
    void addEntries(const QString& applicationsDirectory, QSet<QString>& seenIds);

    std::vector<Entry> entries_;
};

} // namespace tarnwell
