#include "platform/desktop/x_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(CW_DESKTOP_X11)
#include <X11/Xlib.h>
#endif

namespace cw::desktop {

#if defined(CW_DESKTOP_X11)

namespace {

int errors_seen = 0;

int count_error(Display*, XErrorEvent*) {
    ++errors_seen;
    return 0;
}

}  // namespace

XErrorTrap::XErrorTrap()
    : previous_(reinterpret_cast<void*>(XSetErrorHandler(&count_error))),
      errors_at_start_(errors_seen) {}

XErrorTrap::~XErrorTrap() { XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_)); }

bool XErrorTrap::caught(SDL_Window* window) const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11)
        XSync(info.info.x11.display, False);
    return errors_seen != errors_at_start_;
}

#else

XErrorTrap::XErrorTrap() : previous_(nullptr), errors_at_start_(0) {}
XErrorTrap::~XErrorTrap() = default;
bool XErrorTrap::caught(SDL_Window*) const { return false; }

#endif

}  // namespace cw::desktop
