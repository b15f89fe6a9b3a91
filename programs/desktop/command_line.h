// The command line of chromaweave. Without arguments it is the program as a
// user starts it; the host modes follow the conventions of an X screen-saver
// hack, so that a screen saver can run it in a window of its own: -root draws
// on the root window (or the saver's window that XSCREENSAVER_WINDOW names),
// -window-id ID into any existing window. Every option may be written with
// one dash or two, as the hacks take them.
#pragma once

#include <string>
#include <vector>

namespace cw::desktop {

struct CommandLine {
    enum class Action { run, help, version, bad };
    enum class Host { none, root, window };
    Action action = Action::run;
    Host host = Host::none;
    // Host::window: the window to draw into. Host::root: the screen saver's
    // window when XSCREENSAVER_WINDOW names one, else 0 for the root window.
    unsigned long window_id = 0;
    std::string display;  // -display: the X display instead of $DISPLAY
    // --set, --fullscreen and --window as lines of settings.ini, read ahead
    // of the file's so that they win; the last word on a key comes first.
    std::string settings_lines;
    // --keep-shape: in a host's window the picture keeps its shape
    // (InternalAspect), with bars, instead of filling the window.
    bool keep_shape = false;
    std::string error;    // Action::bad: one line saying what is wrong
};

// Parses the arguments after the program's name. `xscreensaver_window` is
// the value of XSCREENSAVER_WINDOW (null when unset), used with -root.
CommandLine parse_command_line(const std::vector<std::string>& args,
                               const char* xscreensaver_window);

// An X window id as the hacks take it: decimal, or hexadecimal after 0x;
// false for anything else, 0, or more than 32 bits.
bool parse_window_id(const std::string& text, unsigned long& id);

extern const char* const kUsage;

}  // namespace cw::desktop
