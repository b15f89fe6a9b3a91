#include "programs/desktop/command_line.h"

#include <charconv>
#include <cstdint>
#include <utility>

namespace cw::desktop {

const char* const kUsage =
    "usage: chromaweave [option]\n"
    "Ambient art: layered 16-colour images cross-fading, in a window or full screen.\n"
    "Escape quits; a click or Alt+Return switches between window and full screen.\n"
    "\n"
    "  --help            this text\n"
    "  --version         the program's version\n"
    "\n"
    "As a screen-saver hack (one dash or two):\n"
    "  --root            draw on the root window, or on the window XSCREENSAVER_WINDOW\n"
    "                    names\n"
    "  --window-id ID    draw into the existing X window ID (decimal or 0x...)\n"
    "  --window          a window of its own (the default)\n"
    "  --display NAME    the X display to use instead of $DISPLAY\n"
    "  --fps, --no-fps, --install, --noinstall, --visual V\n"
    "                    accepted and ignored\n"
    "In a host's window the picture fills the window, the host owns the input,\n"
    "and SIGTERM or SIGINT ends the program with status 0.\n";

bool parse_window_id(const std::string& text, unsigned long& id) {
    const char* first = text.data();
    const char* last = first + text.size();
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        first += 2;
        base = 16;
    }
    std::uint64_t value = 0;
    auto [end, ec] = std::from_chars(first, last, value, base);
    if (first == last || ec != std::errc{} || end != last || value == 0 || value > 0xFFFFFFFFu)
        return false;
    id = static_cast<unsigned long>(value);
    return true;
}

CommandLine parse_command_line(const std::vector<std::string>& args,
                               const char* xscreensaver_window) {
    CommandLine out;
    auto bad = [&out](std::string error) {
        out.action = CommandLine::Action::bad;
        out.error = std::move(error);
        return out;
    };
    for (std::size_t i = 0; i < args.size(); ++i) {
        // The hacks' options come with one dash; ours are written with two.
        std::string name = args[i];
        if (name.size() > 2 && name[0] == '-' && name[1] == '-') name.erase(0, 1);
        auto value = [&](std::string& into) {
            if (i + 1 >= args.size()) return false;
            into = args[++i];
            return true;
        };
        std::string v;
        if (name == "-help" || name == "-h") {
            out.action = CommandLine::Action::help;
            return out;
        } else if (name == "-version") {
            out.action = CommandLine::Action::version;
            return out;
        } else if (name == "-root") {
            if (out.host == CommandLine::Host::window)
                return bad("--root and --window-id exclude each other");
            out.host = CommandLine::Host::root;
        } else if (name == "-window-id") {
            if (!value(v)) return bad(args[i] + " needs a window id");
            if (out.host == CommandLine::Host::root)
                return bad("--root and --window-id exclude each other");
            if (!parse_window_id(v, out.window_id))
                return bad("not a window id (decimal or 0x hexadecimal): " + v);
            out.host = CommandLine::Host::window;
        } else if (name == "-display") {
            if (!value(out.display)) return bad(args[i] + " needs a display name");
        } else if (name == "-visual") {
            if (!value(v)) return bad(args[i] + " needs a visual");
        } else if (name == "-window" || name == "-fps" || name == "-no-fps" || name == "-install" ||
                   name == "-noinstall") {
            // A screen saver may pass these to any hack; none changes the art.
        } else {
            return bad("unknown argument: " + args[i]);
        }
    }
    // A screen saver that draws in a window of its own names it here, and
    // still asks for the root.
    if (out.host == CommandLine::Host::root && xscreensaver_window != nullptr &&
        xscreensaver_window[0] != '\0') {
        unsigned long id = 0;
        if (!parse_window_id(xscreensaver_window, id))
            return bad(std::string("XSCREENSAVER_WINDOW is not a window id: ") +
                       xscreensaver_window);
        out.window_id = id;
    }
    return out;
}

}  // namespace cw::desktop
