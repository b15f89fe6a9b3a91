#include "platform/desktop/desktop_platform.h"

#include <SDL.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "platform/desktop/gl_engine.h"
#include "platform/desktop/scancodes.h"
#include "platform/desktop/soft_engine.h"
#include "platform/desktop/window_icon.h"
#include "platform/desktop/x_errors.h"
#include "platform/soft/png_writer.h"

namespace cw::desktop {

namespace {

constexpr int kCloseRequest = 16;
constexpr std::uint8_t kKeyDown = 0x80;
constexpr std::uint8_t kDikLeftAlt = 0x38;
constexpr std::uint8_t kDikF4 = 0x3E;
constexpr std::uint64_t kVirtualCounterFrequency = 1000000;  // ticks per second
constexpr int kWindowedFramesPerSecond = 61;

// A file as the core holds it.
struct OpenFile {
    int fd;
};

OpenFile* open_file(PlatformFile* handle) { return reinterpret_cast<OpenFile*>(handle); }

TextureHandle handle_of(std::uintptr_t id) { return reinterpret_cast<TextureHandle>(id); }
std::uintptr_t id_of(TextureHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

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

std::uint64_t mix64(std::uint64_t x) {
    x += 0x9E3779B97F4A7C15ull;
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ull;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBull;
    return x ^ (x >> 31);
}

}  // namespace

DesktopPlatform::DesktopPlatform(TestHooks hooks) : hooks_(std::move(hooks)) {}

DesktopPlatform::~DesktopPlatform() {
    if (video_) end_services();
}

// ---------------------------------------------------------------------------
void DesktopPlatform::start_services() {
    if (video_) return;
    // The program runs unattended for hours: the screen saver stays off, as
    // it would for any full-screen picture.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "0");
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
    close_all_files();
    SDL_DelEventWatch(&DesktopPlatform::event_watch, this);
    if (gl_library_) SDL_GL_UnloadLibrary();
    gl_library_ = false;
    SDL_Quit();
    video_ = false;
}

void DesktopPlatform::exit_process(int code) { throw ProcessExit{code}; }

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
std::uint32_t DesktopPlatform::clock_ms() {
    if (hooks_.seed) return static_cast<std::uint32_t>(virtual_ms_);
    return static_cast<std::uint32_t>(SDL_GetTicks64());
}

void DesktopPlatform::sleep_ms(std::uint32_t ms) {
    if (hooks_.seed) {
        virtual_ms_ += ms;
        return;
    }
    SDL_Delay(ms);
}

std::uint64_t DesktopPlatform::counter_now() {
    if (hooks_.seed) return virtual_ms_ * (kVirtualCounterFrequency / 1000);
    return SDL_GetPerformanceCounter();
}

std::uint64_t DesktopPlatform::counter_frequency() {
    if (hooks_.seed) return kVirtualCounterFrequency;
    return SDL_GetPerformanceFrequency();
}

// The system timer here is fine-grained already.
void DesktopPlatform::timer_begin_period(std::uint32_t) {}
void DesktopPlatform::timer_end_period(std::uint32_t) {}

// ---------------------------------------------------------------------------
void DesktopPlatform::window_open(int client_width, int client_height, const char* title) {
    if (window_ != nullptr) window_close();
    if (!video_ || client_width <= 0 || client_height <= 0) return;
    // A window larger than the screen is cut to it; the display keeps its
    // size and shows its top-left part.
    SDL_Rect screen{};
    if (SDL_GetDisplayBounds(0, &screen) == 0 && screen.w > 0 && screen.h > 0) {
        client_width = std::min(client_width, screen.w);
        client_height = std::min(client_height, screen.h);
    }
    const int centred = static_cast<int>(SDL_WINDOWPOS_CENTERED_DISPLAY(0));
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
    SDL_DestroyWindow(window_);
    window_ = nullptr;
}

int DesktopPlatform::window_fetch_event() {
    // A close request the full screen could not hand over, or the end a
    // test capture asks for, comes first.
    if (fullscreen_close_ || test_close_) {
        fullscreen_close_ = test_close_ = false;
        return kCloseRequest;
    }
    if (!video_) return 0;
    SDL_Event event;
    if (SDL_PollEvent(&event) == 0) return 0;
    if (event.type == SDL_QUIT) return kCloseRequest;
    if (event.type == SDL_WINDOWEVENT && event.window.event == SDL_WINDOWEVENT_CLOSE &&
        window_ != nullptr && event.window.windowID == SDL_GetWindowID(window_))
        return kCloseRequest;
    // SDL's event types start at 0x100, so none reads as "none" or as 16.
    return static_cast<int>(event.type);
}

bool DesktopPlatform::window_is_foreground() {
    return video_ && window_ != nullptr && SDL_GetKeyboardFocus() == window_;
}

// ---------------------------------------------------------------------------
bool DesktopPlatform::open_engine(SDL_Window* window, int width, int height, SwapWait wait) {
    // A GL that rasterises on the CPU costs far more per frame than the
    // software device drawing the same picture; once a context has shown
    // that, later displays go straight to the software device.
    const bool try_gl = device_preference_ == DevicePreference::gl ||
                        (device_preference_ == DevicePreference::automatic && !gl_on_cpu_);
    if (try_gl && gl_library_ && (SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) != 0) {
        XErrorTrap trap;
        std::unique_ptr<GlEngine> gl = GlEngine::create(window, width, height, wait);
        if (gl && trap.caught(window)) gl.reset();
        if (gl && device_preference_ == DevicePreference::automatic &&
            is_cpu_rasteriser(gl->renderer().c_str())) {
            gl_on_cpu_ = true;
            gl.reset();
        }
        engine_ = std::move(gl);
    }
    // Where GL could not even be loaded, SDL's own GL renderers cannot help
    // either; trying them would only recreate the window. Where GL runs on
    // the CPU they would only add its cost to every frame: the frame goes to
    // the window's own pixels, and to SDL's renderers only where the window
    // has none (Wayland).
    if (!engine_) {
        // SDL may try GL for the window's pixels on its own; what fails there
        // it covers with its plain copy, so a caught error is no reason to stop.
        XErrorTrap trap;
        if (!gl_library_ || gl_on_cpu_) SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        engine_ = SoftEngine::create(window, width, height, wait != SwapWait::none,
                                     gl_library_ && !gl_on_cpu_);
        if (!engine_ && gl_library_ && gl_on_cpu_)
            engine_ = SoftEngine::create(window, width, height, wait != SwapWait::none, true);
        trap.caught(window);
    }
    engine_name_ = engine_ ? engine_->name() : "";
    return engine_ != nullptr;
}

bool DesktopPlatform::display_open_windowed(int width, int height) {
    display_close();
    if (window_ == nullptr || width <= 0 || height <= 0) return false;
    // In a window the copy waits for the beam to leave the window's area:
    // the nearest GL has is the wait for the vertical blank.
    if (!open_engine(window_, width, height, SwapWait::vblank)) return false;
    kind_ = DisplayKind::windowed;
    frame_limit_ = true;
    last_present_ = counter_now() - counter_frequency();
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
    fs_window_ = SDL_CreateWindow(title, screen.x, screen.y, width, height, flags);
    if (fs_window_ == nullptr && gl_library_)
        fs_window_ = SDL_CreateWindow(title, screen.x, screen.y, width, height,
                                      SDL_WINDOW_HIDDEN | SDL_WINDOW_BORDERLESS);
    if (fs_window_ == nullptr) return false;
    set_window_icon(fs_window_);
    cursor_show(false);
    if (SDL_SetWindowDisplayMode(fs_window_, &mode) != 0 ||
        SDL_SetWindowFullscreen(fs_window_, SDL_WINDOW_FULLSCREEN) != 0) {
        SDL_DestroyWindow(fs_window_);
        fs_window_ = nullptr;
        cursor_show(true);
        return false;
    }
    SDL_ShowWindow(fs_window_);
    SDL_RaiseWindow(fs_window_);
    SDL_SetWindowInputFocus(fs_window_);
    kind_ = DisplayKind::fullscreen;  // so that a failed engine is closed like a display
    fs_active_ = true;
    if (!open_engine(fs_window_, width, height, swap_wait_for(vsync_mode))) {
        display_close();
        return false;
    }
    return true;
}

void DesktopPlatform::display_close() {
    device_ = false;
    // Every texture belongs to the display; the engine lets go of the one
    // still bound when it goes.
    numbers_.clear();
    live_.clear();
    engine_.reset();
    if (kind_ == DisplayKind::fullscreen) {
        if (fs_window_ != nullptr) SDL_DestroyWindow(fs_window_);
        fs_window_ = nullptr;
        cursor_show(true);
    }
    kind_ = DisplayKind::none;
    fs_active_ = false;
    frame_limit_ = false;
}

void DesktopPlatform::display_clear(std::uint32_t rgb) {
    if (engine_) engine_->fill(rgb);
}

void DesktopPlatform::display_present() {
    if (kind_ == DisplayKind::fullscreen) {
        // Messages first; the event watch has seen each one already.
        SDL_Event event;
        while (SDL_PollEvent(&event) != 0) {
        }
        if (!fs_active_) return;
    }
    if (!engine_) return;
    if (kind_ == DisplayKind::windowed && frame_limit_) {
        // At most 61 pictures a second in a window, waited for by polling.
        const std::uint64_t limit = counter_frequency() / kWindowedFramesPerSecond;
        while (counter_now() - last_present_ <= limit) {
            if (hooks_.seed) virtual_ms_ += 1;
        }
    }
    capture_presentation();
    engine_->present();
    last_present_ = counter_now();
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

void DesktopPlatform::capture_presentation() {
    if (!hooks_.capturing() || next_capture_ >= hooks_.capture_steps.size()) return;
    ++presentations_;
    if (presentations_ != hooks_.capture_steps[next_capture_]) return;
    std::vector<std::uint32_t> pixels;
    engine_->read_back(pixels);
    const std::string file = hooks_.capture_file(presentations_);
    const FrameView frame{pixels.data(), engine_->width(), engine_->height(), engine_->width()};
    if (write_png_rgb(file, frame))
        std::fprintf(stderr, "chromaweave: presentation %d captured in %s (%s)\n", presentations_,
                     file.c_str(), engine_->name());
    else
        std::fprintf(stderr, "chromaweave: cannot write %s\n", file.c_str());
    if (++next_capture_ == hooks_.capture_steps.size()) {
        if (kind_ == DisplayKind::fullscreen)
            fullscreen_close_ = true;
        else
            test_close_ = true;
    }
}

// ---------------------------------------------------------------------------
int DesktopPlatform::cursor_show(bool show) {
    cursor_counter_ += show ? 1 : -1;
    if (video_) SDL_ShowCursor(cursor_counter_ >= 0 ? SDL_ENABLE : SDL_DISABLE);
    return cursor_counter_;
}

void DesktopPlatform::message_box(const char* title, const char* text) {
    // Standard error always has the words, also where no box can be shown.
    std::fprintf(stderr, "%s: %s\n", title, text);
    std::fflush(stderr);
    if (!video_) return;
    SDL_Window* owner = SDL_GetKeyboardFocus();
    if (owner != window_ && owner != fs_window_) owner = nullptr;
    SDL_ShowSimpleMessageBox(0, title, text, owner);
}

// ---------------------------------------------------------------------------
bool DesktopPlatform::device_exists() { return device_; }

bool DesktopPlatform::device_create() {
    if (!engine_) return false;
    engine_->create_device();
    device_ = true;
    return true;
}

bool DesktopPlatform::device_begin_scene() { return device_ && engine_->begin_scene(); }

void DesktopPlatform::device_end_scene() {
    if (device_) engine_->end_scene();
}

void DesktopPlatform::device_set_render_state(std::uint32_t state, std::uint32_t value) {
    if (device_) engine_->set_render_state(state, value);
}

void DesktopPlatform::device_set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                                     std::uint32_t value) {
    if (device_) engine_->set_texture_stage_state(stage, state, value);
}

void DesktopPlatform::device_set_viewport(const Viewport& viewport) {
    if (device_) engine_->set_viewport(viewport);
}

void DesktopPlatform::device_clear(std::uint32_t flags, std::uint32_t colour, float,
                                   std::uint32_t) {
    if (device_) engine_->clear(flags, colour);
}

void DesktopPlatform::device_set_texture(std::uint32_t stage, TextureHandle texture) {
    if (device_) engine_->set_texture(stage, lookup(texture));
}

void DesktopPlatform::device_draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                                            const ScreenVertex* vertices, std::uint32_t count,
                                            std::uint32_t) {
    if (device_) engine_->draw(primitive, fvf, vertices, count);
}

void DesktopPlatform::device_set_default_colour_key(std::uint32_t rgb) {
    have_default_key_ = true;
    default_key_ = rgb & 0x00FFFFFFu;
}

// ---------------------------------------------------------------------------
std::shared_ptr<DesktopTexture> DesktopPlatform::lookup(TextureHandle handle) const {
    if (handle == nullptr) return nullptr;
    auto it = live_.find(id_of(handle));
    return it == live_.end() ? nullptr : it->second;
}

TextureHandle DesktopPlatform::texture_create(int number, int width, int height, bool alpha) {
    texture_free(number);
    std::shared_ptr<SoftwareTexture> surface = SoftwareTexture::create(width, height, alpha);
    if (!surface) return nullptr;
    if (!alpha && have_default_key_) {
        surface->has_colour_key = true;
        surface->colour_key = default_key_;
    }
    auto texture = std::make_shared<DesktopTexture>();
    texture->number = number;
    texture->surface = std::move(surface);
    const std::uintptr_t id = next_texture_id_++;
    live_[id] = std::move(texture);
    numbers_[number] = id;
    return handle_of(id);
}

bool DesktopPlatform::texture_lock(TextureHandle handle, LockedSurface& out) {
    std::shared_ptr<DesktopTexture> texture = lookup(handle);
    if (!texture) return false;
    SoftwareTexture& s = *texture->surface;
    out.bits = s.texels.data();
    out.pitch = s.width * 4;
    out.width = s.width;
    out.height = s.height;
    out.format = s.format();
    return true;
}

void DesktopPlatform::texture_unlock(TextureHandle handle) {
    std::shared_ptr<DesktopTexture> texture = lookup(handle);
    if (texture) ++texture->version;
}

void DesktopPlatform::texture_set_colour_key(TextureHandle handle, std::uint32_t key) {
    std::shared_ptr<DesktopTexture> texture = lookup(handle);
    if (!texture) return;
    texture->surface->has_colour_key = true;
    texture->surface->colour_key = key;
}

void DesktopPlatform::texture_free(int number) {
    auto it = numbers_.find(number);
    if (it == numbers_.end()) return;
    live_.erase(it->second);
    numbers_.erase(it);
    if (engine_) engine_->texture_released();
}

// ---------------------------------------------------------------------------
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

// ---------------------------------------------------------------------------
bool DesktopPlatform::file_read_all(const std::string& path, std::vector<std::uint8_t>& out) {
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return false;
    }
    std::vector<std::uint8_t> data;
    std::uint8_t buffer[65536];
    for (;;) {
        ssize_t got = ::read(fd, buffer, sizeof buffer);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            ::close(fd);
            return false;
        }
        if (got == 0) break;
        data.insert(data.end(), buffer, buffer + got);
    }
    ::close(fd);
    out = std::move(data);
    return true;
}

PlatformFile* DesktopPlatform::file_create(const std::string& path) {
    // Opened for reading and writing, created when missing, never cut here:
    // what was there stays until the contents are replaced.
    int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return nullptr;
    auto* file = new OpenFile{fd};
    auto* handle = reinterpret_cast<PlatformFile*>(file);
    files_.insert(handle);
    return handle;
}

bool DesktopPlatform::file_replace_contents(PlatformFile* handle, const std::uint8_t* data,
                                            std::size_t size) {
    if (files_.count(handle) == 0 || (data == nullptr && size != 0)) return false;
    const int fd = open_file(handle)->fd;
    std::size_t done = 0;
    while (done < size) {
        ssize_t put = ::pwrite(fd, data + done, size - done, static_cast<off_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        done += static_cast<std::size_t>(put);
    }
    return ::ftruncate(fd, static_cast<off_t>(size)) == 0;
}

void DesktopPlatform::file_close(PlatformFile* handle) {
    if (files_.erase(handle) == 0) return;
    OpenFile* file = open_file(handle);
    ::close(file->fd);
    delete file;
}

void DesktopPlatform::close_all_files() {
    while (!files_.empty()) file_close(*files_.begin());
}

bool DesktopPlatform::user_data_root(std::string& out) {
    // The XDG base directory rule: a relative XDG_CONFIG_HOME is not to be used.
    const char* config = std::getenv("XDG_CONFIG_HOME");
    if (config != nullptr && config[0] == '/') {
        out = config;
        return true;
    }
    const char* home = std::getenv("HOME");
    if (home != nullptr && home[0] != '\0') {
        out = std::string(home) + "/.config";
        return true;
    }
    return false;
}

char DesktopPlatform::path_separator() { return '/'; }

void DesktopPlatform::create_directory(const std::string& path) { ::mkdir(path.c_str(), 0777); }

std::uint64_t DesktopPlatform::random_seed() {
    if (hooks_.seed) return *hooks_.seed;
    int local = 0;
    std::uint64_t seed = SDL_GetPerformanceCounter();
    seed = mix64(seed ^ static_cast<std::uint64_t>(std::time(nullptr)));
    seed = mix64(seed ^ (static_cast<std::uint64_t>(::getpid()) << 32));
    seed = mix64(seed ^ reinterpret_cast<std::uintptr_t>(&local));
    return seed;
}

}  // namespace cw::desktop
