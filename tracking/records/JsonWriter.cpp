#include "tracking/records/JsonWriter.h"

#include <charconv>
#include <cstring>
#include <utility>

namespace tarnwell {

namespace {

// The longest escape, "\u00xx".
constexpr qsizetype longestEscape = 6;

// Writes the escape of a byte that needs one and returns its end.
char* escape(char* to, unsigned char byte) {
    static constexpr char hexDigits[] = "0123456789abcdef";
    *to++ = '\\';
    switch (byte) {
    case '"':
        *to++ = '"';
        break;
    case '\\':
        *to++ = '\\';
        break;
    case '\b':
        *to++ = 'b';
        break;
    case '\t':
        *to++ = 't';
        break;
    case '\n':
        *to++ = 'n';
        break;
    case '\f':
        *to++ = 'f';
        break;
    case '\r':
        *to++ = 'r';
        break;
    default:
        *to++ = 'u';
        *to++ = '0';
        *to++ = '0';
        *to++ = hexDigits[byte >> 4];
        *to++ = hexDigits[byte & 0xf];
    }
    return to;
}

} // namespace

JsonWriter::JsonWriter(qsizetype expectedSize) {
    buffer_.resize(std::max<qsizetype>(expectedSize, 64));
    end_ = buffer_.data();
    limit_ = end_ + buffer_.size();
}

void JsonWriter::string(QStringView text) {
    separate();
    // Nearly every name is ASCII: such text is narrowed straight into the buffer. Anything else is written from
    // Qt's own UTF-8 conversion.
    char* to = room(text.size() * longestEscape + 2);
    *to++ = '"';
    for (const QChar c : text) {
        const char16_t unit = c.unicode();
        if (unit >= 0x80) {
            const QByteArray utf8 = text.toUtf8();
            escaped({utf8.constData(), std::size_t(utf8.size())});
            return;
        }
        if (needsEscape(unit))
            to = escape(to, static_cast<unsigned char>(unit));
        else
            *to++ = char(unit);
    }
    *to++ = '"';
    end_ = to;
}

void JsonWriter::string(std::string_view utf8) {
    separate();
    escaped(utf8);
}

void JsonWriter::number(long long value) {
    separate();
    constexpr qsizetype longestNumber = 20; // "-9223372036854775808"
    char* to = room(longestNumber);
    end_ = std::to_chars(to, to + longestNumber, value).ptr;
}

void JsonWriter::boolean(bool value) {
    separate();
    put(value ? "true" : "false");
}

QByteArray JsonWriter::take() {
    buffer_.truncate(end_ ? end_ - buffer_.constData() : 0);
    end_ = limit_ = nullptr;
    return std::exchange(buffer_, {});
}

void JsonWriter::grow(qsizetype count) {
    const qsizetype used = end_ ? end_ - buffer_.constData() : 0;
    buffer_.resize(std::max(2 * buffer_.size(), used + count));
    end_ = buffer_.data() + used;
    limit_ = buffer_.data() + buffer_.size();
}

void JsonWriter::put(std::string_view bytes) {
    char* to = room(qsizetype(bytes.size()));
    std::memcpy(to, bytes.data(), bytes.size());
    end_ = to + bytes.size();
}

void JsonWriter::escaped(std::string_view utf8) {
    // The bytes of a multi-byte sequence are all 0x80 or above, so only single ASCII bytes are ever escaped.
    char* to = room(qsizetype(utf8.size()) * longestEscape + 2);
    *to++ = '"';
    for (const char byte : utf8) {
        if (needsEscape(static_cast<unsigned char>(byte)))
            to = escape(to, static_cast<unsigned char>(byte));
        else
            *to++ = byte;
    }
    *to++ = '"';
    end_ = to;
}

} // namespace tarnwell
