#include "platform/web/query_settings.h"

#include <cstdint>

#include "platform/settings_line.h"

namespace cw::web {

namespace {

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A browser's form decoding: '+' is a space, %XX a byte, and a '%' that
// starts no escape is itself.
std::string decode(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '+') {
            out += ' ';
        } else if (c == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
                   hex_digit(text[i + 2]) >= 0) {
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += c;
        }
    }
    return out;
}

}  // namespace

std::string settings_from_query(std::string_view query) {
    if (!query.empty() && query.front() == '?') query.remove_prefix(1);
    std::string lines;
    while (!query.empty()) {
        const std::size_t amp = query.find('&');
        const std::string_view pair = query.substr(0, amp);
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        const std::string name = decode(pair.substr(0, eq));
        const std::string value =
            eq == std::string_view::npos ? std::string() : decode(pair.substr(eq + 1));
        append_settings_line(lines, name, value);
    }
    return lines;
}

std::string settings_document(std::string_view query, std::string_view file) {
    std::string document = settings_from_query(query);
    // The file's byte-order mark would now stand inside its first line.
    if (file.substr(0, 3) == "\xEF\xBB\xBF") file.remove_prefix(3);
    document.append(file.data(), file.size());
    return document;
}

}  // namespace cw::web
