#include "sync/ReplaceFile.h"

#include <QDir>
#include <QFileInfo>
#include <QSaveFile>

namespace tarnwell {

std::optional<QString> replaceFile(const QString& path, QByteArrayView contents) {
    if (!QDir().mkpath(QFileInfo(path).absolutePath()))
        return QStringLiteral("Cannot create the folder of %1").arg(QDir::toNativeSeparators(path));
    QSaveFile file(path);
    // Unbuffered, so that every byte reaches the system in write() and a full disk fails it there: a buffered write
    // fails only in commit()'s flush, and Qt 6.4 then commits the empty file all the same.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return file.errorString();
    if (file.write(contents.data(), contents.size()) != contents.size())
        return file.errorString(); // not committed: the file aside goes with `file`
    if (!file.commit())
        return file.errorString();
    return std::nullopt;
}

} // namespace tarnwell
