#pragma once

#include <QByteArrayView>
#include <QString>

#include <optional>

namespace tarnwell {

// Replaces the file at `path` with `contents` in one step, making its folder when needed: the bytes are written
// aside and moved into place only when every write, the flush to disk and the move succeeded. On a full disk, or any
// other failure, the old file stays as it was (or stays missing). Returns why it failed, or nothing. Any thread.
std::optional<QString> replaceFile(const QString& path, QByteArrayView contents);

} // namespace tarnwell
