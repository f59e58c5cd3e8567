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
// before the code under test reads the directories.
class InstalledApplications {
public:
    InstalledApplications() {
        qputenv("XDG_DATA_HOME", user_.path().toUtf8());
        qputenv("XDG_DATA_DIRS", system_.path().toUtf8());
    }

    // relativePath is under applications/, e.g. "vendor/tool.desktop".
    void install(const QString& relativePath, const QByteArray& contents) { write(user_, relativePath, contents); }
    void installForAllUsers(const QString& relativePath, const QByteArray& contents) {
        write(system_, relativePath, contents);
    }

private:
    static void write(const QTemporaryDir& dataDirectory, const QString& relativePath, const QByteArray& contents) {
        const QString path = dataDirectory.path() + QStringLiteral("/applications/") + relativePath;
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QCOMPARE(file.write(contents), contents.size());
    }

    QTemporaryDir user_;
    QTemporaryDir system_;
};

} // namespace tarnwell::testing
