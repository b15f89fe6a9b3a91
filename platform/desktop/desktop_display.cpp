// The display: a device on the program's window, or on a full-screen window
// of its own in the mode of the size asked for.
#include <SDL.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>

#include "platform/desktop/desktop_platform.h"
#include "platform/desktop/software_window.h"
#include "platform/desktop/window_icon.h"
#include "platform/desktop/x_errors.h"
#include "platform/gl/gl_device.h"

namespace cw::desktop {

namespace {

// The full-screen presentation modes as GL offers them: 0 flips at once, 1
// waits for the vertical blank, 2 (the late scan-line wait, which releases
// the flip just before the blank and flips at once when late) is adaptive
// synchronisation where the driver has it. Other values wait for the blank.
SwapWait swap_wait_for(int vsync_mode) {
    switch (vsync_mode) {
        case 0:
            return SwapWait::none;
        case 2:
            return SwapWait::adaptive;
        default:
            return SwapWait::vblank;
    }
}

bool depth_matches(const SDL_DisplayMode& mode, int bits_per_pixel) {
    // SDL counts the X of X8R8G8B8 out of the bits, not out of the bytes.
    return static_cast<int>(SDL_BITSPERPIXEL(mode.format)) == bits_per_pixel ||
           static_cast<int>(SDL_BYTESPERPIXEL(mode.format)) * 8 == bits_per_pixel;
}

// The primary display's mode of exactly this size that comes closest to the
// depth and refresh rate asked for; false when there is no mode of the size.
bool choose_mode(int width, int height, int bits_per_pixel, int refresh_rate,
                 SDL_DisplayMode& out) {
    SDL_DisplayMode desktop{};
    const bool have_desktop = SDL_GetDesktopDisplayMode(0, &desktop) == 0;
    bool found = false;
    long best = 0;
    auto consider = [&](const SDL_DisplayMode& mode) {
        if (mode.w != width || mode.h != height) return;
        // Depth first, then the refresh rate: the one asked for, or with 0
        // the desktop's own, else the highest.
        long score = depth_matches(mode, bits_per_pixel) ? 0 : 1000000;
        if (refresh_rate > 0) {
            score += std::labs(static_cast<long>(mode.refresh_rate) - refresh_rate);
        } else if (have_desktop && mode.refresh_rate == desktop.refresh_rate) {
            score += 0;
        } else {
            score += 1000 - std::min(mode.refresh_rate, 999);
        }
        if (!found || score < best) {
            found = true;
            best = score;
            out = mode;
        }
    };
    if (have_desktop) consider(desktop);
    const int modes = SDL_GetNumDisplayModes(0);
    for (int i = 0; i < modes; ++i) {
        SDL_DisplayMode mode{};
        if (SDL_GetDisplayMode(0, i, &mode) == 0) consider(mode);
    }
    return found;
}

// The GL device's context: SDL's, on the display's window.
class SdlGlContext final : public gl::GlContext {
public:
    SdlGlContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
    ~SdlGlContext() override {
        SDL_GL_MakeCurrent(window_, nullptr);
        SDL_GL_DeleteContext(context_);
    }
    SdlGlContext(const SdlGlContext&) = delete;
    SdlGlContext& operator=(const SdlGlContext&) = delete;

    void make_current() override { SDL_GL_MakeCurrent(window_, context_); }
    int drawable_height() override {
        int w = 0, h = 0;
        SDL_GL_GetDrawableSize(window_, &w, &h);
        return h;
    }
    void swap() override { SDL_GL_SwapWindow(window_); }
    bool has_extension(const char* name) override {
        return SDL_GL_ExtensionSupported(name) == SDL_TRUE;
    }

private:
    SDL_Window* window_;
    SDL_GLContext context_;
};

std::unique_ptr<GlDevice> create_gl_device(SDL_Window* window, int width, int height,
                                           SwapWait wait) {
    if (window == nullptr || width <= 0 || height <= 0) return nullptr;
    SDL_GLContext made = SDL_GL_CreateContext(window);
    if (made == nullptr) return nullptr;
    auto context = std::make_unique<SdlGlContext>(window, made);
    if (SDL_GL_MakeCurrent(window, made) != 0) return nullptr;
    switch (wait) {
        case SwapWait::none:
            SDL_GL_SetSwapInterval(0);
            break;
        case SwapWait::vblank:
            SDL_GL_SetSwapInterval(1);
            break;
        case SwapWait::adaptive:
            if (SDL_GL_SetSwapInterval(-1) != 0) SDL_GL_SetSwapInterval(1);
            break;
    }
    return GlDevice::create(std::move(context), &SDL_GL_GetProcAddress, width, height);
}

}  // namespace

bool DesktopPlatform::open_device(SDL_Window* window, int width, int height, SwapWait wait) {
    // A GL that rasterises on the CPU costs far more per frame than the
    // software device drawing the same picture; once a context has shown
    // that, later displays go straight to the software device.
    const bool try_gl = device_preference_ == DevicePreference::gl ||
                        (device_preference_ == DevicePreference::automatic && !gl_on_cpu_);
    // A host's window was made with the host's visual, which need not be one
    // a GL context can draw on, and SDL cannot remake a window it does not
    // own with one that is; its plain pixels take any visual. So the software
    // device draws there, copied into the window without GL, scaled to the
    // window as it is now.
    if (foreign_window_ != 0) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        software_ = SoftwareWindow::create(window, width, height, false, false, true);
        if (software_) report_device("a window another program owns");
        return software_ != nullptr;
    }
    if (try_gl && gl_library_ && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0) {
        XErrorTrap trap;
        std::unique_ptr<GlDevice> gl = create_gl_device(window, width, height, wait);
        if (gl && trap.caught(window)) gl.reset();
        if (gl && device_preference_ == DevicePreference::automatic &&
            is_cpu_rasteriser(gl->renderer().c_str())) {
            gl_on_cpu_ = true;
            gl_cpu_renderer_ = gl->renderer();
            gl.reset();
        }
        gl_ = std::move(gl);
    }
    // Where GL could not even be loaded, SDL's own GL renderers cannot help
    // either; trying them would only recreate the window. Where GL runs on
    // the CPU they would only add its cost to every frame: the frame goes to
    // the window's own pixels, and to SDL's renderers only where the window
    // has none (Wayland).
    if (!gl_) {
        // SDL may try GL for the window's pixels on its own; what fails there
        // it covers with its plain copy, so a caught error is no reason to stop.
        XErrorTrap trap;
        if (!gl_library_ || gl_on_cpu_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        software_ = SoftwareWindow::create(window, width, height, wait != SwapWait::none,
                                           gl_library_ && !gl_on_cpu_);
        if (!software_ && gl_library_ && gl_on_cpu_)
            software_ = SoftwareWindow::create(window, width, height, wait != SwapWait::none, true);
        trap.caught(window);
    }
    if (gl_) {
        report_device(nullptr);
    } else if (software_) {
        const std::string why = device_preference_ == DevicePreference::software
                                    ? "CHROMAWEAVE_DEVICE=software"
                                : gl_on_cpu_ ? "GL runs on the CPU: " + gl_cpu_renderer_
                                             : "no GL context";
        report_device(why.c_str());
    }
    return gl_ || software_;
}

void DesktopPlatform::report_device(const char* why_software) {
    if (device_reported_) return;
    device_reported_ = true;
    if (why_software == nullptr) {
        std::fprintf(stderr, "chromaweave: drawing with OpenGL (%s)\n", gl_->renderer().c_str());
    } else {
        std::fprintf(stderr, "chromaweave: drawing with the software renderer (%s)\n",
                     why_software);
    }
    std::fflush(stderr);
}

bool DesktopPlatform::display_open_windowed(int width, int height) {
    display_close();
    if (window_ == nullptr || width <= 0 || height <= 0) return false;
    // In a window the copy waits for the beam to leave the window's area:
    // the nearest GL has is the wait for the vertical blank.
    if (!open_device(window_, width, height, SwapWait::vblank)) return false;
    kind_ = DisplayKind::windowed;
    frame_limit_ = true;
    last_present_ = SDL_GetPerformanceCounter() - SDL_GetPerformanceFrequency();
    return true;
}

bool DesktopPlatform::display_open_fullscreen(int width, int height, int bits_per_pixel,
                                              const char* title, int vsync_mode, int refresh_rate) {
    display_close();
    if (!video_ || width <= 0 || height <= 0) return false;
    SDL_DisplayMode mode{};
    if (!choose_mode(width, height, bits_per_pixel, refresh_rate, mode)) return false;

    SDL_Rect screen{};
    SDL_GetDisplayBounds(0, &screen);
    Uint32 flags = SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS;
    if (gl_library_) flags |= SDL_WINDOW_OPENGL;
    if (spare_window_ != nullptr) {
        // Wayland: the program's window becomes the full screen.
        fs_window_ = spare_window_;
        spare_window_ = nullptr;
        SDL_SetWindowTitle(fs_window_, title);
    } else {
        fs_window_ = SDL_CreateWindow(title, screen.x, screen.y, width, height, flags);
    }
    if (fs_window_ == nullptr && gl_library_)
        fs_window_ = SDL_CreateWindow(title, screen.x, screen.y, width, height,
                                      SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (fs_window_ == nullptr) return false;
    set_window_icon(fs_window_);
    fullscreen_hides_cursor_ = true;
    show_cursor();
    if (SDL_SetWindowDisplayMode(fs_window_, &mode) != 0 ||
        SDL_SetWindowFullscreen(fs_window_, SDL_WINDOW_FULLSCREEN) != 0) {
        release_fullscreen_window();
        fullscreen_hides_cursor_ = false;
        show_cursor();
        return false;
    }
    SDL_ShowWindow(fs_window_);
    SDL_RaiseWindow(fs_window_);
    SDL_SetWindowInputFocus(fs_window_);
    kind_ = DisplayKind::fullscreen;  // so that a failed device is closed like a display
    fs_active_ = true;
    if (!open_device(fs_window_, width, height, swap_wait_for(vsync_mode))) {
        display_close();
        return false;
    }
    return true;
}

void DesktopPlatform::display_close() {
    // The device goes with every texture of the display.
    gl_.reset();
    software_.reset();
    if (kind_ == DisplayKind::fullscreen) {
        release_fullscreen_window();
        fullscreen_hides_cursor_ = false;
        show_cursor();
    }
    kind_ = DisplayKind::none;
    fs_active_ = false;
    frame_limit_ = false;
}

void DesktopPlatform::display_clear(std::uint32_t rgb) {
    if (gl_) gl_->fill(rgb);
    if (software_) software_->device().fill(rgb);
}

Device* DesktopPlatform::display_device() {
    if (gl_) return gl_.get();
    if (software_) return &software_->device();
    return nullptr;
}

void DesktopPlatform::display_present() {
    if (kind_ == DisplayKind::fullscreen) {
        // Messages first; the event watch has seen each one already.
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
        }
        if (!fs_active_) return;
    }
    if (!gl_ && !software_) return;
    if (kind_ == DisplayKind::windowed && frame_limit_) {
        // At most 61 pictures a second in a window, waited for by polling.
        const std::uint64_t limit = SDL_GetPerformanceFrequency() / kWindowedPresentsPerSecond;
        while (SDL_GetPerformanceCounter() - last_present_ <= limit) {
        }
    }
    if (gl_) gl_->present();
    if (software_) software_->present();
    last_present_ = SDL_GetPerformanceCounter();
}

bool DesktopPlatform::display_is_active() {
    switch (kind_) {
        case DisplayKind::fullscreen:
            return fs_active_;
        case DisplayKind::windowed:
            return window_is_foreground();
        case DisplayKind::none:
            return false;
    }
    return false;
}

void DesktopPlatform::display_send_minimise() {
    SDL_Window* window = display_window();
    if (window != nullptr) SDL_MinimizeWindow(window);
}

void DesktopPlatform::release_fullscreen_window() {
    if (fs_window_ == nullptr) return;
    if (wayland_) {
        // Kept for the program's window (see spare_window_).
        SDL_SetWindowFullscreen(fs_window_, 0);
        spare_window_ = fs_window_;
    } else {
        SDL_DestroyWindow(fs_window_);
    }
    fs_window_ = nullptr;
}

SDL_Window* DesktopPlatform::display_window() const {
    switch (kind_) {
        case DisplayKind::fullscreen:
            return fs_window_;
        case DisplayKind::windowed:
            return window_;
        case DisplayKind::none:
            return nullptr;
    }
    return nullptr;
}

}  // namespace cw::desktop
