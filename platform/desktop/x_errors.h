// Xlib ends the whole process on an X protocol error unless a handler says
// otherwise, and a GL that cannot make a context on this X server (indirect
// GLX over a remote connection, say) reports just such an error. While a trap
// is set, errors are counted instead, so the program can fall back to the
// software device. Does nothing where SDL does not run on X11.
#pragma once

struct SDL_Window;

namespace cw::desktop {

// From now on, for the rest of the process: an X error that no trap is set
// for is counted like a trapped one instead of ending the program with
// Xlib's lines (the host's window is another program's, and can go at any
// moment), and a lost connection to the X server ends it with one line and
// status 1. `quiet_errors` false keeps the errors as they were (SDL's).
void keep_x_failures_to_one_line(bool quiet_errors);

class XErrorTrap {
public:
    XErrorTrap();
    ~XErrorTrap();
    XErrorTrap(const XErrorTrap&) = delete;
    XErrorTrap& operator=(const XErrorTrap&) = delete;

    // Waits until the X server has answered everything the window's
    // connection sent, then tells whether any of it failed.
    bool caught(SDL_Window* window = nullptr) const;

private:
    void* previous_;
    int errors_at_start_;
};

}  // namespace cw::desktop
