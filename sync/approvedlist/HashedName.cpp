#include "sync/approvedlist/HashedName.h"

#include <QCryptographicHash>

namespace tarnwell {

QString hashedName(const QString& name) {
    constexpr qsizetype keptBytes = 8;
    const QByteArray digest = QCryptographicHash::hash(name.toUtf8(), QCryptographicHash::Sha256);
    return QString::fromLatin1(digest.first(keptBytes).toHex());
}

} // namespace tarnwell
