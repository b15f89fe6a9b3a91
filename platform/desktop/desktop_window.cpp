// The program's window and its events, and the SDL event watch that sees
// every event as it is queued.
#include <SDL.h>
#include <signal.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/foreign_window.h"
#include "platform/desktop/window_icon.h"
#include "platform/desktop/x_errors.h"

namespace cw::desktop {

namespace {

volatile sig_atomic_t termination_signalled = 0;

extern "C" void on_termination_signal(int) { termination_signalled = 1; }

}  // namespace

void close_on_termination_signals() {
    // Installed before SDL starts, so SDL leaves these two alone.
    struct sigaction action {};
    action.sa_handler = &on_termination_signal;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
}

void DesktopPlatform::window_open(int client_width, int client_height, const char* title) {
    if (window_ != nullptr) window_close();
    if (!video_ || client_width <= 0 || client_height <= 0) return;
    if (foreign_window_ != 0) {
        // The host's window: shown, placed and sized by the host, which also
        // keeps the keyboard. A window gone since it was looked up is an X
        // error, trapped, and no window.
        foreign_errors_ = std::make_unique<XErrorTrap>();
        foreign_window_failed_ = false;
        XErrorTrap trap;
        window_ = SDL_CreateWindowFrom(
            reinterpret_cast<const void*>(static_cast<std::uintptr_t>(foreign_window_)));
        if (window_ != nullptr && trap.caught(window_)) {
            SDL_DestroyWindow(window_);
            window_ = nullptr;
        }
        if (window_ != nullptr) follow_foreign_window(window_);
        return;
    }
    // A window larger than the screen is cut to it; the display keeps its
    // size and shows its top-left part.
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0) {
        client_width = std::min(client_width, screen.w);
        client_height = std::min(client_height, screen.h);
    }
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
    if (spare_window_ != nullptr) {
        // Wayland: the one window, back from the full screen.
        window_ = spare_window_;
        spare_window_ = nullptr;
        SDL_SetWindowTitle(window_, title);
        SDL_SetWindowBordered(window_, SDL_TRUE);
        SDL_SetWindowSize(window_, client_width, client_height);
        SDL_SetWindowPosition(window_, centred, centred);
        SDL_ShowWindow(window_);
        SDL_RaiseWindow(window_);
        return;
    }
    Uint32 flags = SDL_WINDOW_HIDDEN;
    if (gl_library_) flags |= SDL_WINDOW_OPENGL;
    window_ = SDL_CreateWindow(title, centred, centred, client_width, client_height, flags);
    if (window_ == nullptr && gl_library_)
        window_ = SDL_CreateWindow(title, centred, centred, client_width, client_height,
                                   SDL_WINDOW_HIDDEN);
    if (window_ == nullptr) return;
    set_window_icon(window_);
    SDL_ShowWindow(window_);
    // Shown normally means in front and with the keyboard, as a new
    // top-level window gets it.
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
}

void DesktopPlatform::window_close() {
    if (window_ == nullptr) return;
    if (kind_ == DisplayKind::windowed) display_close();
    if (wayland_ && foreign_window_ == 0) {
        spare_window_ = window_;  // see spare_window_
    } else {
        SDL_DestroyWindow(window_);
    }
    window_ = nullptr;
    foreign_errors_.reset();
}

WindowEvent DesktopPlatform::window_fetch_event() {
    // A close request the full screen could not hand over comes first, and a
    // termination signal before it.
    if (termination_signalled != 0) {
        termination_signalled = 0;
        return WindowEvent::close_request;
    }
    if (foreign_errors_ && !foreign_window_failed_ && foreign_errors_->caught()) {
        // Most often the host destroyed its window while we drew; every later
        // request would fail too, so one line says why the program ends.
        foreign_window_failed_ = true;
        std::fprintf(stderr, "chromaweave: window 0x%lx can no longer be drawn into\n",
                     foreign_window_);
        return WindowEvent::close_request;
    }
    if (fullscreen_close_) {
        fullscreen_close_ = false;
        return WindowEvent::close_request;
    }
    if (!video_) return WindowEvent::none;
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return WindowEvent::none;
    if (event.type == SDL_QUIT) return WindowEvent::close_request;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
        window_ != nullptr && event.window.windowID == SDL_GetWindowID(window_))
        return WindowEvent::close_request;
    return WindowEvent::other;
}

bool DesktopPlatform::window_is_foreground() {
    return video_ && window_ != nullptr && SDL_GetKeyboardFocus() == window_;
}

// ---------------------------------------------------------------------------
void DesktopPlatform::on_event(const SDL_Event& event) {
    switch (event.type) {
        case SDL_MOUSEBUTTONDOWN:
            // "Pressed since last asked": a click shorter than a step still counts.
            if (event.button.button == SDL_BUTTON_LEFT) button_pressed_[1] = true;
            if (event.button.button == SDL_BUTTON_RIGHT) button_pressed_[2] = true;
            break;
        case SDL_WINDOWEVENT:
            if (fs_window_ == nullptr || event.window.windowID != SDL_GetWindowID(fs_window_))
                break;
            switch (event.window.event) {
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    fs_active_ = true;
                    break;
                // Only losing the keyboard or being minimised deactivates: a
                // renderer may hide and show the window while it sets up.
                case SDL_WINDOWEVENT_FOCUS_LOST:
                case SDL_WINDOWEVENT_MINIMIZED:
                    fs_active_ = false;
                    break;
                case SDL_WINDOWEVENT_CLOSE:
                    fullscreen_close_ = true;
                    break;
                default:
                    break;
            }
            break;
        case SDL_QUIT:
            if (kind_ == DisplayKind::fullscreen) fullscreen_close_ = true;
            break;
        default:
            break;
    }
}

int DesktopPlatform::event_watch(void* self, SDL_Event* event) {
    static_cast<DesktopPlatform*>(self)->on_event(*event);
    return 0;
}

}  // namespace cw::desktop
