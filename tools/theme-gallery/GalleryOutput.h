#pragma once

#include <QDir>
#include <QString>

#include <optional>

namespace tarnwell::gallery {

// The output folder a gallery was given as its one argument, made when missing. None, after saying why, when the
// arguments are wrong or the folder cannot be made.
inline std::optional<QDir> galleryOutputFolder(int argc, char* argv[]) {
    if (argc != 2) {
        qCritical("usage: %s <output folder>", argv[0]);
        return std::nullopt;
    }
    const QDir output(QString::fromLocal8Bit(argv[1]));
    if (!output.mkpath(QStringLiteral("."))) {
        qCritical("cannot create %s", argv[1]);
        return std::nullopt;
    }
    return output;
}

} // namespace tarnwell::gallery
