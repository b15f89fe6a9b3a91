/*
 * Replaces Xlib's process-wide handlers so that protocol errors only raise a shared counter, which
 * each trap compares with its value when the trap was set.
 */
#include "platform/desktop/x_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>

#if defined(CW_DESKTOP_X11)
#include <X11/Xlib.h>
#include <unistd.h>
#endif

namespace cw::desktop {

#if defined(CW_DESKTOP_X11)

namespace {

// Never reset, so an error inside a nested trap also shows in the outer one: a trap set at 2
// reports true once this is 3.
int errors_seen = 0;

int count_error(Display*, XErrorEvent*) {
    ++errors_seen;
    return 0;
}

// _exit skips atexit handlers, which might still use the dead connection.
int lost_connection(Display*) {
    // Xlib ends the process when this returns; it must not print its own.
    static const char kLine[] = "chromaweave: the connection to the X display was lost\n";
    (void)!::write(2, kLine, sizeof kLine - 1);
    ::_exit(1);
}

}  // namespace

void keep_x_failures_to_one_line(bool quiet_errors) {
    XSetIOErrorHandler(&lost_connection);
    if (quiet_errors) XSetErrorHandler(&count_error);
}

XErrorTrap::XErrorTrap()
    : previous_(reinterpret_cast<void*>(XSetErrorHandler(&count_error))),
      errors_at_start_(errors_seen) {}

// Traps must end in reverse order, or a stale handler is put back.
XErrorTrap::~XErrorTrap() { XSetErrorHandler(reinterpret_cast<XErrorHandler>(previous_)); }

bool XErrorTrap::caught(SDL_Window* window) const {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    // Errors arrive asynchronously; with no X11 window to sync, only those already delivered
    // count.
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11)
        XSync(info.info.x11.display, False);
    return errors_seen != errors_at_start_;
}

#else

void keep_x_failures_to_one_line(bool) {}

XErrorTrap::XErrorTrap() : previous_(nullptr), errors_at_start_(0) {}
XErrorTrap::~XErrorTrap() = default;
bool XErrorTrap::caught(SDL_Window*) const { return false; }

#endif

}  // namespace cw::desktop
