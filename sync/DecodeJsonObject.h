#pragma once

#include "sync/DecodingError.h"

#include <QByteArrayView>

#include <nlohmann/json.hpp>

#include <exception>
#include <string>
#include <type_traits>

namespace tarnwell {

// How deeply arrays and objects may nest in JSON we read. Far deeper than any reply or file of ours, and shallow
// enough that copying, comparing or writing out a document, which recurse, cannot exhaust the stack.
inline constexpr int maximumJsonNesting = 512;

// The deepest nesting of arrays and objects in JSON text, counting stops once it passes `limit`. Brackets inside
// strings do not count. Exact for well-formed text; text that is not JSON fails to parse anyway.
int jsonNestingDepth(QByteArrayView text, int limit);

// Reads JSON that comes from outside (a reply of the service, a file on disk) whose top level must be an object:
// parses `text` and hands the object to `read`, whose result it returns. Every way this can fail leaves as
// DecodingError naming `what` and as nothing else: not JSON, a number beyond a double (1e400), ill-formed UTF-8,
// nesting too deep, a top level that is not an object, whatever `read` refuses or the JSON library throws while
// reading. So a caller's one catch of DecodingError covers every bad input, however hostile.
template <typename Json, typename Read>
auto decodeJsonObject(QByteArrayView text, const char* what, Read read) -> std::invoke_result_t<Read, const Json&> {
    try {
        if (jsonNestingDepth(text, maximumJsonNesting) > maximumJsonNesting)
            throw DecodingError(std::string(what) + " is nested too deeply");
        const Json json = Json::parse(text.begin(), text.end());
        if (!json.is_object())
            throw DecodingError(std::string(what) + " is not an object but " + json.type_name());
        return read(json);
    } catch (const DecodingError&) {
        throw;
    } catch (const std::exception& error) {
        throw DecodingError(std::string(what) + " cannot be read: " + error.what());
    }
}

} // namespace tarnwell
