#include "programs/desktop/command_line.h"

#include <charconv>
#include <cstdint>
#include <utility>

#include "platform/settings_line.h"

namespace cw::desktop {

const char* const kUsage =
    "usage: chromaweave [option...]\n"
    "Ambient art: layered 16-colour images cross-fading, in a window or full screen.\n"
    "Escape quits; a click or Alt+Return switches between window and full screen.\n"
    "\n"
    "  --help            this text\n"
    "  --version         the program's version\n"
    "  --set KEY=VALUE   a setting, read as a line of settings.ini that comes after\n"
    "                    the file's and so wins over it (repeatable; the last one\n"
    "                    for a key wins)\n"
    "  --fullscreen      start in full screen: the same as --set Windowed=0\n"
    "  --window          start in a window: the same as --set Windowed=1\n"
    "\n"
    "As a screen-saver hack (one dash or two):\n"
    "  --root            draw on the root window, or on the window XSCREENSAVER_WINDOW\n"
    "                    names\n"
    "  --window-id ID    draw into the existing X window ID (decimal or 0x...)\n"
    "  --display NAME    the X display to use instead of $DISPLAY\n"
    "  --keep-shape      keep the picture's shape (InternalAspect) with black bars\n"
    "                    instead of filling the window\n"
    "  --fps, --no-fps, --install, --noinstall, --visual V\n"
    "                    accepted and ignored\n"
    "In a host's window the picture fills the window (but for --keep-shape), the\n"
    "host owns the input, and SIGTERM or SIGINT ends the program with status 0.\n";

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
    // Each setting goes ahead of the ones before it, so that the last one
    // given for a key is the line the reader takes.
    auto set = [&out](std::string_view name, std::string_view value) {
        std::string line;
        if (!append_settings_line(line, name, value)) return false;
        out.settings_lines.insert(0, line);
        return true;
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
            // A screen saver's settings program previews a hack by adding
            // -window-id to its usual -root: the window named wins.
            if (out.host != CommandLine::Host::window) out.host = CommandLine::Host::root;
        } else if (name == "-window-id") {
            if (!value(v)) return bad(args[i] + " needs a window id");
            if (!parse_window_id(v, out.window_id))
                return bad("not a window id (decimal or 0x hexadecimal): " + v);
            out.host = CommandLine::Host::window;
        } else if (name == "-display") {
            if (!value(out.display)) return bad(args[i] + " needs a display name");
        } else if (name == "-visual") {
            if (!value(v)) return bad(args[i] + " needs a visual");
        } else if (name == "-set") {
            if (!value(v)) return bad(args[i] + " needs KEY=VALUE");
            const std::size_t eq = v.find('=');
            if (eq == std::string::npos) return bad("--set needs KEY=VALUE: " + v);
            if (!set(std::string_view(v).substr(0, eq), std::string_view(v).substr(eq + 1)))
                return bad("not a settings key: " + v.substr(0, eq));
        } else if (name == "-keep-shape") {
            out.keep_shape = true;
        } else if (name == "-fullscreen") {
            set("Windowed", "0");
        } else if (name == "-window") {
            // Also what a screen saver may pass to any hack: in its window
            // (-root) the host decides, and the setting changes nothing.
            set("Windowed", "1");
        } else if (name == "-fps" || name == "-no-fps" || name == "-install" ||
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
