/*
 * Turns raw bytes into a quoted JSON string in one pass, escaping only what the format forbids
 * inside quotes.
 */
#include "engine/core/Json.h"

#include <cstdio>

namespace tg {

std::string JsonQuote(std::string_view s) {
    std::string out = "\"";
    out.reserve(s.size() + 2);
    // Unsigned matters: where char is signed, UTF-8 bytes would be negative, pass the 0x20 test
    // and be escaped.
    for (unsigned char c : s) {
        switch (c) {
            case '"': out += "\\\""; break;
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                if (c < 0x20) {
                    char buf[8];
                    std::snprintf(buf, sizeof buf, "\\u%04x", c);
                    out += buf;
                } else {
                    out += static_cast<char>(c);
                }
        }
    }
    return out + "\"";
}

} // namespace tg
