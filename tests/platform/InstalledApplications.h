#pragma once

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

namespace tarnwell::testing {

// A session's installed applications while the object lives: desktop entries in a private XDG_DATA_HOME (the
// user's) and a private XDG_DATA_DIRS (the system's), so the machine's own applications are never seen. Set up
// before the code under test reads the directories. The user's data folder may be a path below a private folder,
// `userSubfolder` (e.g. ".local/share"), which then does not exist until the first install.
class InstalledApplications {
public:
    explicit InstalledApplications(const QString& userSubfolder = {})
        : userData_(userSubfolder.isEmpty() ? user_.path() : user_.filePath(userSubfolder)) {
        qputenv("XDG_DATA_HOME", userData_.toUtf8());
        qputenv("XDG_DATA_DIRS", system_.path().toUtf8());
    }

    // relativePath is under applications/, e.g. "vendor/tool.desktop".
    void install(const QString& relativePath, const QByteArray& contents) { write(userData_, relativePath, contents); }
    void installForAllUsers(const QString& relativePath, const QByteArray& contents) {
        write(system_.path(), relativePath, contents);
    }
    void uninstall(const QString& relativePath) {
        QVERIFY(QFile::remove(userData_ + QStringLiteral("/applications/") + relativePath));
    }

private:
    static void write(const QString& dataDirectory, const QString& relativePath, const QByteArray& contents) {
        const QString path = dataDirectory + QStringLiteral("/applications/") + relativePath;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }

    QTemporaryDir user_;
    QTemporaryDir system_;
    QString userData_;
};

} // namespace tarnwell::testing
