#include "sync/approvedlist/HashedName.h"

#include <QCryptographicHash>
#include <QStringEncoder>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <string_view>
#include <type_traits>

namespace tarnwell {

namespace {

constexpr qsizetype keptBytes = 8;
constexpr qsizetype digitCount = 2 * keptBytes;
// Names up to this many UTF-16 units are encoded on the stack; a longer one (never a real domain or identifier)
// takes the allocating path.
constexpr qsizetype stackNameLength = 256;

// Whether the stack path gives exactly QString::toUtf8's bytes: short, and free of surrogates, whose broken pairs
// the two encoders write differently.
bool encodesOnStack(const QString& name) {
    return name.size() <= stackNameLength &&
           std::none_of(name.cbegin(), name.cend(), [](QChar unit) { return unit.isSurrogate(); });
}

constexpr char hexDigits[] = "0123456789abcdef";

// Each ASCII character's value as a lowercase hex digit, -1 for any other character.
constexpr std::array<qint8, 128> digitValues = [] {
    std::array<qint8, 128> values{};
    values.fill(-1);
    for (int digit = 0; digit < 16; ++digit)
        values[std::size_t(hexDigits[digit])] = qint8(digit);
    return values;
}();

// The value of 16 lowercase hex digits, most significant first; none for text of any other form. The same for
// the decoder's UTF-8 keys as for a name's key in UTF-16: a byte or unit outside the digits is never taken as one.
// Every name an upload masks is looked up, so this runs without a branch per digit, which random digits would
// mispredict half the time.
template <typename Unit>
std::optional<quint64> valueOfDigits(std::basic_string_view<Unit> text) {
    if (qsizetype(text.size()) != digitCount)
        return std::nullopt;
    quint64 value = 0;
    int invalid = 0;
    for (const Unit unit : text) {
        const auto code = static_cast<std::make_unsigned_t<Unit>>(unit);
        const int digit = code < digitValues.size() ? digitValues[code] : -1;
        invalid |= digit;
        value = value << 4 | quint64(digit & 0xf);
    }
    return invalid < 0 ? std::nullopt : std::optional(value);
}

} // namespace

QString hashedName(const QString& name) {
    return hashedNameText(nameHash(name));
}

// An upload asks this of up to thousands of names, and the SHA-256 itself is most of the cost: the rest is done
// without allocating (one hasher per thread, the UTF-8 bytes on the stack).
quint64 nameHash(const QString& name) {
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
    return qFromBigEndian<quint64>(hasher.resultView().data());
}

std::optional<quint64> hashedNameValue(QStringView text) {
    return valueOfDigits(std::u16string_view(text.utf16(), std::size_t(text.size())));
}

std::optional<quint64> hashedNameValue(std::string_view text) {
    return valueOfDigits(text);
}

QString hashedNameText(quint64 value) {
    QString text(digitCount, Qt::Uninitialized);
    for (QChar& digit : text) {
        digit = QLatin1Char(hexDigits[value >> 60]);
        value <<= 4;
    }
    return text;
}

} // namespace tarnwell
