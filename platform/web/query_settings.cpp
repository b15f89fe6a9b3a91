/*
 * Turns a page's query string into INI lines and puts them in front of the settings file's text,
 * giving one UTF-8 or byte-for-byte document. The query is cut at '&' and '=' first and
 * percent-decoded afterwards, and append_settings_line gets each decoded pair. The file's
 * byte-order mark decides whether its text is copied as it is or converted from UTF-16.
 */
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
    // One pass, and decoded bytes are not scanned again: "%2B" gives a plus sign, not a space, and
    // "%2541" gives "%41". A cut-off escape such as "%4" stays as written.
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
        // With no '&' left the view becomes empty, which ends the loop; a trailing '&' does the
        // same, since substr at the very end is allowed.
        query = amp == std::string_view::npos ? std::string_view{} : query.substr(amp + 1);
        const std::size_t eq = pair.find('=');
        // Splitting before decoding lets an escaped separator stay data: "a=x%26y" gives the value
        // "x&y". Only the first '=' splits, so "a=b=c" gives "b=c", and a pair without one is all
        // name with an empty value.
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
    if (file.substr(0, 2) == "\xFF\xFE" || file.substr(0, 2) == "\xFE\xFF") {
        document += utf16_to_utf8(file);
        return document;
    }
    document.append(file.data(), file.size());
    return document;
}

// A text editor's "Unicode" is UTF-16 behind its byte-order mark; the INI
// reader reads bytes, and its keys and numbers are ASCII. A surrogate
// without its pair becomes U+FFFD, and an odd last byte goes.
std::string utf16_to_utf8(std::string_view file) {
    // Anything but FF FE is read as big-endian, and the loop below skips the first two bytes
    // unseen, so callers must pass text that still has its mark.
    const bool little = file.substr(0, 2) == "\xFF\xFE";
    std::string out;
    out.reserve(file.size() / 2);
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(file[i]);
        const auto b = static_cast<unsigned char>(file[i + 1]);
        return little ? static_cast<std::uint32_t>(a | (b << 8))
                      : static_cast<std::uint32_t>((a << 8) | b);
    };
    auto put = [&](std::uint32_t c) {
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    };
    for (std::size_t i = 2; i + 1 < file.size(); i += 2) {
        const std::uint32_t c = unit(i);
        // The bound makes sure the second unit is whole before it is read. A unit that is no low
        // surrogate is not consumed: D83D 0041 gives U+FFFD, then "A".
        if (c >= 0xD800 && c < 0xDC00 && i + 3 < file.size()) {
            const std::uint32_t low = unit(i + 2);
            if (low >= 0xDC00 && low < 0xE000) {
                // Each half carries ten bits: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600,
                // written as F0 9F 98 80.
                put(0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00));
                i += 2;
                continue;
            }
        }
        put(c >= 0xD800 && c < 0xE000 ? 0xFFFD : c);
    }
    return out;
}

}  // namespace cw::web
