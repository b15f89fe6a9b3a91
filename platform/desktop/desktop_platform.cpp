// Services of the desktop platform that are not the window, display, device,
// input or files: construction, start and end, the desktop, composition, the
// clock, cursor, message box and the seed.
#include "platform/desktop/desktop_platform.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <memory>

#include "platform/desktop/message_box.h"
#include "platform/desktop/x_errors.h"
#include "platform/splitmix64.h"

namespace cw::desktop {

DesktopPlatform::DesktopPlatform() = default;

DesktopPlatform::~DesktopPlatform() {
    if (video_) end_services();
}

void DesktopPlatform::start_services() {
    if (video_) return;
    // The program runs unattended for hours: the screen saver stays off and
    // the display awake, as for any full-screen picture (SDL inhibits both:
    // the X screen saver, the desktop's idle inhibit over D-Bus, Wayland's
    // idle-inhibit protocol). Hosted by a screen saver it is the screen saver,
    // which must let the display power down.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, foreign_window_ != 0 ? "1" : "0");
    // A host's window is an X window, whatever the session prefers.
    if (foreign_window_ != 0) SDL_SetHint(SDL_HINT_VIDEODRIVER, "x11");
    if (SDL_Init(SDL_INIT_VIDEO) != 0) return;  // no display: reported at the first open
    const char* driver = SDL_GetCurrentVideoDriver();
    // With no display SDL falls back to drawing off screen, where nobody
    // would ever see the picture or be able to end it. Only someone who asks
    // for such a driver by name gets it.
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    if (driver != nullptr && (asked == nullptr || asked[0] == '\0') &&
        (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0)) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        SDL_Quit();
        return;
    }
    video_ = true;
    device_preference_ = device_preference(std::getenv("CHROMAWEAVE_DEVICE"));
    gl_on_cpu_ = false;
    x11_ = driver != nullptr && std::strcmp(driver, "x11") == 0;
    wayland_ = driver != nullptr && std::strcmp(driver, "wayland") == 0;
    if (x11_) keep_x_failures_to_one_line(foreign_window_ != 0);
    {
        // Loading GL makes a first context to learn the extensions; where the
        // X server cannot give one, that must not end the program.
        XErrorTrap trap;
        gl_library_ = SDL_GL_LoadLibrary(nullptr) == 0;
        if (gl_library_ && trap.caught()) {
            SDL_GL_UnloadLibrary();
            gl_library_ = false;
        }
    }
    if (gl_library_) {
        SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
        SDL_GL_SetAttribute(SDL_GL_ALPHA_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
        SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    }
    // Keys are read as positions; no text input, no input-method window.
    SDL_StopTextInput();
    SDL_AddEventWatch(&DesktopPlatform::event_watch, this);
}

void DesktopPlatform::end_services() {
    if (!video_) {
        close_all_files();
        return;
    }
    display_close();
    window_close();
    if (spare_window_ != nullptr) SDL_DestroyWindow(spare_window_);
    spare_window_ = nullptr;
    close_all_files();
    SDL_DelEventWatch(&DesktopPlatform::event_watch, this);
    if (gl_library_) SDL_GL_UnloadLibrary();
    gl_library_ = false;
    SDL_Quit();
    video_ = false;
}

void DesktopPlatform::desktop_size(int& width, int& height) {
    width = height = 0;
    if (!video_) return;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(0, &mode) == 0) {
        width = mode.w;
        height = mode.h;
        return;
    }
    SDL_Rect bounds{};
    if (SDL_GetDisplayBounds(0, &bounds) == 0) {
        width = bounds.w;
        height = bounds.h;
    }
}

// Desktop composition is the X11 compositor's: a window can ask to bypass it,
// and SDL asks for the windows it creates while the hint says so. Wayland
// has no such switch.
bool DesktopPlatform::composition_load() { return video_ && x11_; }
bool DesktopPlatform::composition_has_switch() { return video_ && x11_; }

void DesktopPlatform::composition_enable(bool enable) {
    SDL_SetHint(SDL_HINT_VIDEO_X11_NET_WM_BYPASS_COMPOSITOR, enable ? "0" : "1");
}

void DesktopPlatform::composition_free() {}

// ---------------------------------------------------------------------------
std::uint32_t DesktopPlatform::clock_ms() { return static_cast<std::uint32_t>(SDL_GetTicks64()); }

void DesktopPlatform::sleep_ms(std::uint32_t ms) { SDL_Delay(ms); }

// The system timer here is fine-grained already.
void DesktopPlatform::timer_begin_period(std::uint32_t) {}
void DesktopPlatform::timer_end_period(std::uint32_t) {}

// ---------------------------------------------------------------------------
void DesktopPlatform::set_cursor_visible(bool visible) {
    cursor_wanted_ = visible;
    show_cursor();
}

void DesktopPlatform::show_cursor() {
    if (video_)
        SDL_ShowCursor(cursor_wanted_ && !fullscreen_hides_cursor_ ? SDL_ENABLE : SDL_DISABLE);
}

void DesktopPlatform::message_box(const char* title, const char* text) {
    // Standard error always has the words, also where no box can be shown.
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
    // In a host's window nobody is there to answer a box: the host owns the
    // screen (a screen saver may have it locked), and the box would hold the
    // program up until it is killed.
    if (!video_ || foreign_window_ != 0) return;
    SDL_Window* owner = SDL_GetKeyboardFocus();
    if (owner != window_ && owner != fs_window_) owner = nullptr;
    // On X11 (Xwayland too) the box is the program's own, which goes with
    // it and gives way to SIGTERM and SIGINT (message_box.h); SDL's where
    // there is no X display.
    unsigned long owner_id = 0;
#if defined(CW_DESKTOP_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (owner != nullptr && SDL_GetWindowWMInfo(owner, &info) == SDL_TRUE &&
        info.subsystem == SDL_SYSWM_X11)
        owner_id = static_cast<unsigned long>(info.info.x11.window);
#endif
    if (show_message_box(title, text, owner_id) != BoxEnd::not_shown) return;
    SDL_ShowSimpleMessageBox(0, title, text, owner);
}

// ---------------------------------------------------------------------------
std::uint64_t DesktopPlatform::random_seed() {
    int local = 0;
    std::uint64_t seed = SDL_GetPerformanceCounter();
    seed = mix64(seed ^ static_cast<std::uint64_t>(std::time(nullptr)));
    seed = mix64(seed ^ (static_cast<std::uint64_t>(::getpid()) << 32));
    seed = mix64(seed ^ reinterpret_cast<std::uintptr_t>(&local));
    return seed;
}

}  // namespace cw::desktop
