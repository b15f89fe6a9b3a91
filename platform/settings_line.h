// Settings given outside settings.ini (the page's query string, the desktop
// program's --set) are read as lines of it, ahead of the file's own, so that
// they win: the INI reader takes a key's first line. A name=value pair must
// then stay one line with one key: a name that is empty, holds '=' or a line
// end, or would start a section or a comment (behind the bytes of a mark
// too) is refused, and a value keeps
// what comes before its first line end or NUL.
#pragma once

#include <string>
#include <string_view>

namespace cw {

inline bool settings_line_end(char c) { return c == '\r' || c == '\n' || c == '\0'; }

inline bool settings_name_usable(std::string_view name) {
    // A name that starts the document with the bytes of a byte-order mark
    // loses them to the reader, which then classifies what follows: the
    // mark is passed over here too, wherever the name stands.
    std::size_t first = name.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    while (first < name.size() && (name[first] == ' ' || name[first] == '\t')) ++first;
    if (first == name.size() || name[first] == '[' || name[first] == ';') return false;
    for (char c : name)
        if (c == '=' || settings_line_end(c)) return false;
    return true;
}

// Appends "name=value\n", the value cut at its first line end; false (and
// nothing appended) for a name that is not usable.
inline bool append_settings_line(std::string& lines, std::string_view name,
                                 std::string_view value) {
    if (!settings_name_usable(name)) return false;
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (settings_line_end(value[i])) {
            value = value.substr(0, i);
            break;
        }
    }
    lines.append(name);
    lines += '=';
    lines.append(value);
    lines += '\n';
    return true;
}

}  // namespace cw
