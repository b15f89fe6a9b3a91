/*
 * Turns a command line into a mode and an optional window handle, and tells a .scr module by the
 * end of its path. The parser skips leading space, takes the switch letter, then passes what
 * follows an optional colon to the number reader. A handle that cannot be read is left empty and
 * the mode stands.
 */
#include "programs/win32/saver_args.h"

#include <limits>

namespace cw {

namespace {

bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + ('a' - 'A')) : c; }

std::string_view skip_spaces(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    return s;
}

// The first word of `s` as an unsigned decimal number; none when it is
// empty, holds anything but digits, or does not fit.
std::optional<std::uint64_t> leading_number(std::string_view s) {
    std::size_t end = 0;
    while (end < s.size() && !is_space(s[end])) ++end;
    if (end == 0) return std::nullopt;
    std::uint64_t value = 0;
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    for (std::size_t i = 0; i < end; ++i) {
        const char c = s[i];
        if (c < '0' || c > '9') return std::nullopt;
        const auto digit = static_cast<std::uint64_t>(c - '0');
        // Tested before multiplying, so the sum cannot wrap: after 1844674407370955161 a last
        // digit 5 still fits, while 6 gives none.
        if (value > (kMax - digit) / 10) return std::nullopt;
        value = value * 10 + digit;
    }
    return value;
}

}  // namespace

SaverCommand parse_saver_command(std::string_view command_line, bool screen_saver_file) {
    std::string_view s = skip_spaces(command_line);
    SaverCommand command;
    if (s.empty()) {
        command.mode = screen_saver_file ? SaverMode::settings : SaverMode::program;
        return command;
    }
    // A switch is one letter, then the end, a space or a colon.
    if (s.size() < 2 || (s[0] != '/' && s[0] != '-') ||
        (s.size() > 2 && !is_space(s[2]) && s[2] != ':')) {
        command.mode = SaverMode::unknown;
        return command;
    }
    switch (lower(s[1])) {
        case 's':
            command.mode = SaverMode::screen_saver;
            break;
        case 'p':
            command.mode = SaverMode::preview;
            break;
        case 'c':
            command.mode = SaverMode::settings;
            break;
        case 'a':
            command.mode = SaverMode::change_password;
            break;
        default:
            command.mode = SaverMode::unknown;
            // Leaves before the handle is read, so an unknown switch carries no window.
            return command;
    }
    // "/c:1234" loses "/c" and then the colon; "/p 1234" loses "/p", and its space below. "/s"
    // leaves nothing, which reads as no handle.
    s.remove_prefix(2);
    if (!s.empty() && s.front() == ':') s.remove_prefix(1);
    command.window = leading_number(skip_spaces(s));
    return command;
}

bool is_screen_saver_file(std::string_view module_path) {
    constexpr std::string_view kExtension = ".scr";
    // With a shorter path the unsigned subtraction below would wrap and substr would throw.
    if (module_path.size() < kExtension.size()) return false;
    const std::string_view tail = module_path.substr(module_path.size() - kExtension.size());
    for (std::size_t i = 0; i < kExtension.size(); ++i)
        if (lower(tail[i]) != kExtension[i]) return false;
    return true;
}

}  // namespace cw
