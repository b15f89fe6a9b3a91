#include "platform/desktop/foreign_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>

#include "platform/desktop/x_errors.h"

#if defined(CW_DESKTOP_X11)
#include <X11/Xlib.h>
#endif

namespace cw::desktop {

#if defined(CW_DESKTOP_X11)

bool find_foreign_window(unsigned long id, ForeignWindow& out, std::string& error) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        error = "no X display to find the window on";
        return false;
    }
    const Window window = id != 0 ? static_cast<Window>(id) : DefaultRootWindow(display);
    XWindowAttributes attributes{};
    bool found = false;
    {
        // A window that does not exist is one BadWindow error, counted here
        // rather than ending the process.
        XErrorTrap trap;
        found = XGetWindowAttributes(display, window, &attributes) != 0;
        XSync(display, False);
        found = found && !trap.caught();
    }
    XCloseDisplay(display);
    if (!found || attributes.width <= 0 || attributes.height <= 0) {
        char text[64];
        std::snprintf(text, sizeof text, "no window 0x%lx on this display", id);
        error = text;
        return false;
    }
    out.id = window;
    out.width = attributes.width;
    out.height = attributes.height;
    return true;
}

void follow_foreign_window(SDL_Window* window) {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (SDL_GetWindowWMInfo(window, &info) != SDL_TRUE || info.subsystem != SDL_SYSWM_X11) return;
    // Only the structure events: the host keeps its input, and another
    // client may already hold the exclusive ones (button presses on the root).
    XSelectInput(info.info.x11.display, info.info.x11.window, StructureNotifyMask);
}

#else

bool find_foreign_window(unsigned long, ForeignWindow&, std::string& error) {
    error = "drawing into another program's window needs X11";
    return false;
}

void follow_foreign_window(SDL_Window*) {}

#endif

}  // namespace cw::desktop
