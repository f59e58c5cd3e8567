#pragma once

#include "sync/DecodeJsonObject.h"
#include "sync/DecodingError.h"

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <cstddef>
#include <exception>
#include <string>

namespace tarnwell {

// The category list and its cache file are read as a stream of parse events straight into what they hold, never as
// a document: a document of a large list costs several times the text in memory and most of the decoding time.

// The types of JSON values, named as nlohmann::json's type_name() names them, so messages read as those of the
// readers that parse a document.
enum class JsonKind { Null, Boolean, Number, String, Array, Object };

constexpr const char* jsonKindName(JsonKind kind) {
    switch (kind) {
    case JsonKind::Null:
        return "null";
    case JsonKind::Boolean:
        return "boolean";
    case JsonKind::Number:
        return "number";
    case JsonKind::String:
        return "string";
    case JsonKind::Array:
        return "array";
    case JsonKind::Object:
        return "object";
    }
    return "number";
}

// Parsing stopped because arrays and objects nested deeper than maximumJsonNesting.
class NestedTooDeeply : public std::exception {
public:
    const char* what() const noexcept override { return "nested too deeply"; }
};

// Hands the events inside the top-level object to a Reader, which sees only the values it asks for: a container it
// does not enter is skipped by counting its depth, whatever it holds, and nothing of it is kept. Throws
// NestedTooDeeply as a container opens deeper than maximumJsonNesting, which ends parsing there.
//
// The parser keeps its own copy of the token it reads, for its error messages, and it counts brackets, commas,
// literals and white space into that copy until the next string or number: a long run of those (a skipped value of
// nothing but empty arrays) still costs memory as large as the run, in the parser, however little this keeps.
//
// A Reader has
//   void key(const std::string&);    a member's name; the value that follows belongs to it
//   void scalar(JsonKind);           null or a number
//   void boolean(bool);
//   void string(std::string&);       it may take the text by moving it
//   bool enter(JsonKind);            an array or object starts: true to read its contents, false to skip them
//   void leave();                    the last entered container ends
template <typename Reader>
class JsonObjectEvents {
public:
    explicit JsonObjectEvents(Reader& reader) : reader_(reader) {}

    // The type of the top-level value, once it started.
    JsonKind topLevel() const { return topLevel_; }

    bool null() { return scalar(JsonKind::Null); }
    bool boolean(bool value) {
        if (isRead())
            reader_.boolean(value);
        else
            atTopLevel(JsonKind::Boolean);
        return true;
    }
    bool number_integer(nlohmann::json::number_integer_t) { return scalar(JsonKind::Number); }
    bool number_unsigned(nlohmann::json::number_unsigned_t) { return scalar(JsonKind::Number); }
    bool number_float(nlohmann::json::number_float_t, const std::string&) { return scalar(JsonKind::Number); }
    bool string(std::string& value) {
        if (isRead())
            reader_.string(value);
        else
            atTopLevel(JsonKind::String);
        return true;
    }
    // Only binary formats have binary values; JSON text never does.
    bool binary(nlohmann::json::binary_t&) { return true; }

    bool start_object(std::size_t) { return start(JsonKind::Object); }
    bool start_array(std::size_t) { return start(JsonKind::Array); }
    bool key(std::string& name) {
        if (isRead())
            reader_.key(name);
        return true;
    }
    bool end_object() { return end(); }
    bool end_array() { return end(); }

    // The parser's own exception, as parsing a document would throw it.
    template <typename Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& error) {
        throw error;
    }

private:
    // Inside the top-level object and not inside a skipped container.
    bool isRead() const { return skipped_ == 0 && hasTopLevel_ && topLevel_ == JsonKind::Object; }

    void atTopLevel(JsonKind kind) {
        if (!hasTopLevel_) {
            hasTopLevel_ = true;
            topLevel_ = kind;
        }
    }

    bool scalar(JsonKind kind) {
        if (isRead())
            reader_.scalar(kind);
        else
            atTopLevel(kind);
        return true;
    }

    bool start(JsonKind kind) {
        if (++depth_ > std::size_t(maximumJsonNesting))
            throw NestedTooDeeply();
        if (skipped_ > 0) {
            ++skipped_;
        } else if (!hasTopLevel_) {
            atTopLevel(kind);
            // A top level that is not an object is refused once it has parsed; its contents are of no interest.
            if (kind != JsonKind::Object)
                ++skipped_;
        } else if (reader_.enter(kind)) {
            ++entered_;
        } else {
            ++skipped_;
        }
        return true;
    }

    bool end() {
        --depth_;
        if (skipped_ > 0) {
            --skipped_;
        } else if (entered_ > 0) {
            --entered_;
            reader_.leave();
        }
        return true;
    }

    Reader& reader_;
    bool hasTopLevel_ = false;
    JsonKind topLevel_ = JsonKind::Null;
    // Containers the reader entered and is still inside, below the top-level object.
    std::size_t entered_ = 0;
    // Depth inside the outermost skipped container; 0 while nothing is skipped.
    std::size_t skipped_ = 0;
    // Containers open, the top-level one included.
    std::size_t depth_ = 0;
};

// Reads JSON from outside whose top level must be an object, as decodeJsonObject does and with the same failures
// and messages, but through a Reader that receives its events (see JsonObjectEvents) and keeps what it wants.
// Returns the Reader's finish(), called once the whole text parsed as an object; only finish() may refuse what the
// text holds, so that every failure of the text itself comes first.
//
// decodeJsonObject measures the nesting before it parses, and text nested too deeply is reported as such whatever
// else is wrong with it. Here the text is measured only once parsing failed: text that parses is well-formed, and
// for well-formed text the measure is exact, so its depth was counted while parsing. The message of every failure is
// the same as decodeJsonObject's.
template <typename Reader>
auto readJsonObjectEvents(QByteArrayView text, const char* what, Reader& reader) -> decltype(reader.finish()) {
    try {
        JsonObjectEvents<Reader> events(reader);
        nlohmann::json::sax_parse(text.begin(), text.end(), &events);
        // A text that parsed has a top-level value.
        if (events.topLevel() != JsonKind::Object)
            throw DecodingError(std::string(what) + " is not an object but " + jsonKindName(events.topLevel()));
        return reader.finish();
    } catch (const DecodingError&) {
        throw;
    } catch (const std::exception& error) {
        if (jsonNestingDepth(text, maximumJsonNesting) > maximumJsonNesting)
            throw DecodingError(std::string(what) + " is nested too deeply");
        throw DecodingError(std::string(what) + " cannot be read: " + error.what());
    }
}

} // namespace tarnwell
