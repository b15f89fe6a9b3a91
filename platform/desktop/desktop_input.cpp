// The keyboard, as SDL's key state in DirectInput scan codes, the mouse
// buttons and the pointer.
#include <SDL.h>

#include <cstdint>

#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/scancodes.h"

namespace cw::desktop {

namespace {

constexpr std::uint8_t kKeyDown = 0x80;
constexpr std::uint8_t kDikLeftAlt = 0x38;
constexpr std::uint8_t kDikF4 = 0x3E;

}  // namespace

bool DesktopPlatform::keyboard_setup() { return video_; }

void DesktopPlatform::keyboard_acquire() {
    SDL_Window* window = display_window();
    keyboard_window_ = window != nullptr ? SDL_GetWindowID(window) : 0;
}

bool DesktopPlatform::keyboard_read(std::uint8_t (&keys)[256]) {
    if (!video_) return false;
    SDL_PumpEvents();
    // Foreground level: the keys are ours only while the window they were
    // acquired for is the display's and has the keyboard.
    SDL_Window* acquired = keyboard_window_ != 0 ? SDL_GetWindowFromID(keyboard_window_) : nullptr;
    if (acquired == nullptr || acquired != display_window() || SDL_GetKeyboardFocus() != acquired) {
        keyboard_window_ = 0;
        return false;
    }
    int count = 0;
    const Uint8* state = SDL_GetKeyboardState(&count);
    translate_keyboard_state(state, count, keys);
    // A window manager keeps Alt+F4 to itself and sends a close request
    // instead; in full screen that request reaches the program as the keys
    // it stands for, which the program reads as the end.
    if (fullscreen_close_ && kind_ == DisplayKind::fullscreen) {
        keys[kDikLeftAlt] = kKeyDown;
        keys[kDikF4] = kKeyDown;
        fullscreen_close_ = false;
    }
    return true;
}

bool DesktopPlatform::mouse_button(int button) {
    if (!video_ || (button != 1 && button != 2)) return false;
    SDL_PumpEvents();
    const Uint32 state = SDL_GetGlobalMouseState(nullptr, nullptr);
    const Uint32 mask = button == 1 ? SDL_BUTTON_LMASK : SDL_BUTTON_RMASK;
    const bool down = (state & mask) != 0 || button_pressed_[button];
    button_pressed_[button] = false;
    return down;
}

void DesktopPlatform::pointer_desktop(int& x, int& y) {
    x = y = 0;
    if (video_) SDL_GetGlobalMouseState(&x, &y);
}

void DesktopPlatform::pointer_client(int& x, int& y) {
    x = y = -1;
    if (!video_ || window_ == nullptr) return;
    int px = 0, py = 0, wx = 0, wy = 0, w = 0, h = 0;
    SDL_GetGlobalMouseState(&px, &py);
    SDL_GetWindowPosition(window_, &wx, &wy);
    SDL_GetWindowSize(window_, &w, &h);
    const int cx = px - wx, cy = py - wy;
    if (cx < 0 || cy < 0 || cx >= w || cy >= h) return;
    x = cx;
    y = cy;
}

void DesktopPlatform::pointer_set(int x, int y) {
    if (!video_) return;
    // Wayland lets no client put the pointer anywhere but in its own window.
    if (SDL_WarpMouseGlobal(x, y) != 0 && window_ != nullptr) {
        int wx = 0, wy = 0;
        SDL_GetWindowPosition(window_, &wx, &wy);
        SDL_WarpMouseInWindow(window_, x - wx, y - wy);
    }
}

}  // namespace cw::desktop
