// The command line a screen saver is started with, read in plain C++ so that
// it is tested everywhere. Windows starts a screen saver with one switch,
// `/` or `-` and a letter in either case, and a window handle as an
// unsigned decimal number after a space or a colon: "/s", "/p 1234",
// "/c:1234", "/a 1234".
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace cw {

enum class SaverMode {
    program,          // no switch: the program as it is (the .exe)
    screen_saver,     // /s: full screen until the user shows up
    preview,          // /p HWND: drawn into that window
    settings,         // /c [HWND]: the settings dialog (and the .scr with no switch)
    change_password,  // /a HWND: nothing to do, ends with 0
    unknown,          // anything else: ends with 2
};

struct SaverCommand {
    SaverMode mode = SaverMode::program;
    // The handle after the switch, when there is one and it is a number.
    std::optional<std::uint64_t> window;
};

// `command_line` is what follows the program's name; `screen_saver_file`
// says the program was started as a .scr, which opens the settings when
// there is no switch (the desktop's "Configure" and a double click do that).
SaverCommand parse_saver_command(std::string_view command_line, bool screen_saver_file);

// Whether the module's file name ends in ".scr", in any case.
bool is_screen_saver_file(std::string_view module_path);

}  // namespace cw
