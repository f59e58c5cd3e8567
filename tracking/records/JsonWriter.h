#pragma once

#include <QByteArray>
#include <QStringView>
#include <QtGlobal>

#include <algorithm>
#include <string_view>

namespace tarnwell {

// Appends compact JSON text to a buffer as it is written, with no document in between. Its bytes are those of
// nlohmann's dump() of the same document, which the service and its checks were built against: a string is its
// UTF-8 text with only '"', '\' and the control characters escaped (the five short escapes, else a lower-case
// "\u00xx"), everything else, non-ASCII included, as it is; integers in plain decimal. The caller writes the members
// in their order; the writer places the commas.
class JsonWriter {
public:
    // Room for `expectedSize` bytes is made at once, so that a large body is not copied while it grows.
    explicit JsonWriter(qsizetype expectedSize = 0);

    void beginObject() { open('{'); }
    void endObject() { close('}'); }
    void beginArray() { open('['); }
    void endArray() { close(']'); }

    // A member's name: our own ASCII text, which never needs escaping. Its value follows.
    JsonWriter& key(std::string_view name) {
        separate();
        char* to = room(qsizetype(name.size()) + 3);
        *to++ = '"';
        to = std::copy(name.begin(), name.end(), to);
        *to++ = '"';
        *to++ = ':';
        end_ = to;
        atStart_ = true;
        return *this;
    }

    // UTF-16 text converted as QString::toUtf8() converts it, so a lone surrogate is written as '?'.
    void string(QStringView text);
    void string(std::string_view utf8);
    // Our own ASCII text that holds nothing to escape, as ids and dates: copied without a look at each byte.
    void plainString(std::string_view ascii) {
        Q_ASSERT(std::ranges::none_of(
            ascii, [](char byte) { return byte & 0x80 || needsEscape(static_cast<unsigned char>(byte)); }));
        separate();
        char* to = room(qsizetype(ascii.size()) + 2);
        *to++ = '"';
        to = std::copy(ascii.begin(), ascii.end(), to);
        *to++ = '"';
        end_ = to;
    }
    void number(long long value);
    void boolean(bool value);

    // The text written so far; the writer is left empty.
    QByteArray take();

private:
    static bool needsEscape(char16_t unit) { return unit < 0x20 || unit == u'"' || unit == u'\\'; }

    void open(char bracket) {
        separate();
        *room(1) = bracket;
        ++end_;
        atStart_ = true;
    }
    void close(char bracket) {
        *room(1) = bracket;
        ++end_;
        atStart_ = false;
    }
    void separate() {
        if (!atStart_) {
            *room(1) = ',';
            ++end_;
        }
        atStart_ = false;
    }
    // Where the next `count` bytes go; the caller moves `end_` past what it wrote.
    char* room(qsizetype count) {
        if (limit_ - end_ < count)
            grow(count);
        return end_;
    }
    void grow(qsizetype count);
    void put(std::string_view bytes);
    void escaped(std::string_view utf8);

    QByteArray buffer_;
    // The end of the text and of the room in `buffer_`, whose size is its capacity: the writer fills it through a
    // pointer, since appending costs a call and its checks for every few bytes.
    char* end_ = nullptr;
    char* limit_ = nullptr;
    // Whether the next value is the first of its object or array, or follows its member's name: no comma before it.
    bool atStart_ = true;
};

} // namespace tarnwell
