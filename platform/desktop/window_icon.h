// The program's icon on its windows (the title bar and the task switcher of
// X11 desktops; Wayland takes it from the desktop entry instead).
#pragma once

struct SDL_Window;

namespace cw::desktop {

// Gives the window the built-in icon; nothing happens when it cannot be had.
void set_window_icon(SDL_Window* window);

}  // namespace cw::desktop
