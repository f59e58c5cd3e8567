#include "sync/approvedlist/HashedName.h"

#include <QCryptographicHash>
#include <QStringEncoder>

#include <algorithm>
#include <array>

namespace tarnwell {

namespace {

constexpr qsizetype keptBytes = 8;
// Names up to this many UTF-16 units are encoded on the stack; a longer one (never a real domain or identifier)
// takes the allocating path.
constexpr qsizetype stackNameLength = 256;

// Whether the stack path gives exactly QString::toUtf8's bytes: short, and free of surrogates, whose broken pairs
// the two encoders write differently.
bool encodesOnStack(const QString& name) {
    return name.size() <= stackNameLength &&
           std::none_of(name.cbegin(), name.cend(), [](QChar unit) { return unit.isSurrogate(); });
}

} // namespace

// An upload asks this of up to thousands of names, and the SHA-256 itself is most of the cost: the rest is done
// without allocating, but for the returned key (one hasher per thread, the UTF-8 bytes on the stack).
QString hashedName(const QString& name) {
    thread_local QCryptographicHash hasher(QCryptographicHash::Sha256);
    hasher.reset();
    if (encodesOnStack(name)) {
        std::array<char, stackNameLength * 3> utf8;
        QStringEncoder encoder(QStringEncoder::Utf8);
        const char* const end = encoder.appendToBuffer(utf8.data(), name);
        hasher.addData(QByteArrayView(utf8.data(), end - utf8.data()));
    } else {
        hasher.addData(name.toUtf8());
    }
    const QByteArrayView digest = hasher.resultView();

    static constexpr char16_t hexDigits[] = u"0123456789abcdef";
    QString key(2 * keptBytes, Qt::Uninitialized);
    QChar* at = key.data();
    for (qsizetype i = 0; i < keptBytes; ++i) {
        const auto byte = static_cast<unsigned char>(digest[i]);
        *at++ = QChar(hexDigits[byte >> 4]);
        *at++ = QChar(hexDigits[byte & 0xf]);
    }
    return key;
}

} // namespace tarnwell
