#include "platform/desktop/foreign_window.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <cstdio>
#include <string>

#include "platform/desktop/x_errors.h"

#if defined(CW_DESKTOP_X11)
#include <X11/Xlib.h>
#endif

namespace cw::desktop {

#if defined(CW_DESKTOP_X11)

namespace {

// Why the program cannot draw into the window, or "" when it can. The
// software device's frames are streamed as true colour: a window that takes
// no drawing, one on another screen than the program's windows (whose
// visuals and pixmaps do not fit it), or one of a palette or other visual
// would only give X errors or one black colour.
std::string cannot_draw(Display* display, const XWindowAttributes& attributes) {
    if (attributes.c_class == InputOnly) return "takes input only, no drawing";
    const int screen = attributes.screen != nullptr ? XScreenNumberOfScreen(attributes.screen) : -1;
    char text[160];
    if (screen != DefaultScreen(display)) {
        std::snprintf(text, sizeof text, "is on screen %d, and the program draws on screen %d",
                      screen, DefaultScreen(display));
        return text;
    }
    const Visual* visual = attributes.visual;
    const int depth = attributes.depth;
    if (visual == nullptr || visual->c_class != TrueColor ||
        (depth != 15 && depth != 16 && depth != 24 && depth != 32)) {
        static constexpr const char* kClasses[] = {"StaticGray",  "GrayScale", "StaticColor",
                                                   "PseudoColor", "TrueColor", "DirectColor"};
        const int c = visual != nullptr ? visual->c_class : -1;
        std::snprintf(text, sizeof text,
                      "has a %d-bit %s visual, and the program draws only in true colour of "
                      "15, 16, 24 or 32 bits",
                      depth, c >= 0 && c < 6 ? kClasses[c] : "unknown");
        return text;
    }
    return "";
}

}  // namespace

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
    const std::string why = found ? cannot_draw(display, attributes) : "";
    XCloseDisplay(display);
    char text[256];
    if (!found || attributes.width <= 0 || attributes.height <= 0) {
        std::snprintf(text, sizeof text, "no window 0x%lx on this display", id);
        error = text;
        return false;
    }
    if (!why.empty()) {
        std::snprintf(text, sizeof text, "window 0x%lx %s", static_cast<unsigned long>(window),
                      why.c_str());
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
