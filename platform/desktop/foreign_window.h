// A window that another program owns, for the host modes: a screen saver's
// window, the root window, or any window named by its id.
#pragma once

#include <string>

struct SDL_Window;

namespace cw::desktop {

struct ForeignWindow {
    unsigned long id = 0;
    int width = 0, height = 0;
};

// Looks the window up on the X display ($DISPLAY); id 0 is the root window of
// the default screen. False with `error` set (one line) when there is no X
// display, no such window, or one the program cannot draw into (input only,
// on another screen, not true colour).
bool find_foreign_window(unsigned long id, ForeignWindow& out, std::string& error);

// SDL hears nothing of a window it did not create; this asks the X server
// to tell it when the window changes size, so that SDL's resize events (and
// its window surface, and the renderer's output size) follow the host's.
void follow_foreign_window(SDL_Window* window);

}  // namespace cw::desktop
