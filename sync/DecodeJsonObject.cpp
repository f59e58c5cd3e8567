/*
 * Scans the text once, tracking whether it is inside a string and whether the next character is
 * escaped, so quoted brackets never count.
 */
#include "sync/DecodeJsonObject.h"

#include <algorithm>

namespace tarnwell {

int jsonNestingDepth(QByteArrayView text, int limit) {
    int depth = 0;
    int deepest = 0;
    bool inString = false;
    bool escaped = false;
    for (const char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            deepest = std::max(deepest, ++depth);
            // The scan stops at most one level past the limit: with limit 512, six hundred nested
            // arrays return 513.
            if (deepest > limit)
                break;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return deepest;
}

} // namespace tarnwell
