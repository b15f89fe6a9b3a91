// The desktop platform: Chromaweave on SDL2 and OpenGL, for Linux (X11 or
// Wayland) and anywhere else SDL2 runs.
//
// The program's window and the full-screen display are SDL windows; each
// display gets its device: OpenGL (platform/gl) when a context can be had
// and its renderer is not itself a CPU rasteriser, else the software device
// streamed to the window (software_window.h). The
// keyboard is SDL's key state translated to DirectInput scan codes, the mouse
// SDL's global state, files plain POSIX.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/desktop/device_choice.h"
#include "platform/desktop/software_window.h"
#include "platform/desktop/x_errors.h"
#include "platform/gl/gl_device.h"
#include "platform/platform.h"

struct SDL_Window;
union SDL_Event;

namespace cw::desktop {

using gl::GlDevice;

// How a presented frame waits for the display.
enum class SwapWait {
    none,      // at once
    vblank,    // synchronised with the vertical blank
    adaptive,  // synchronised when on time, at once when late; vblank where unsupported
};

class DesktopPlatform final : public Platform {
public:
    DesktopPlatform();
    ~DesktopPlatform() override;
    DesktopPlatform(const DesktopPlatform&) = delete;
    DesktopPlatform& operator=(const DesktopPlatform&) = delete;

    // What draws the open display: "OpenGL", "software" or "" (none open).
    const char* engine_name() const { return gl_ ? "OpenGL" : software_ ? "software" : ""; }

    // The host modes: the program's window is this X window, which another
    // program owns (see foreign_window.h), instead of one of its own. Set
    // before the program starts.
    void host_in_window(unsigned long id) { foreign_window_ = id; }

    // desktop_platform.cpp
    void start_services() override;
    void end_services() override;
    void desktop_size(int& width, int& height) override;
    bool composition_load() override;
    bool composition_has_switch() override;
    void composition_enable(bool enable) override;
    void composition_free() override;
    std::uint32_t clock_ms() override;
    void sleep_ms(std::uint32_t ms) override;
    void timer_begin_period(std::uint32_t ms) override;
    void timer_end_period(std::uint32_t ms) override;
    void set_cursor_visible(bool visible) override;
    void message_box(const char* title, const char* text) override;
    std::uint64_t random_seed() override;

    // desktop_window.cpp
    void window_open(int client_width, int client_height, const char* title) override;
    void window_close() override;
    WindowEvent window_fetch_event() override;
    bool window_is_foreground() override;

    // desktop_display.cpp
    bool display_open_windowed(int width, int height) override;
    bool display_open_fullscreen(int width, int height, int bits_per_pixel, const char* title,
                                 int vsync_mode, int refresh_rate) override;
    void display_close() override;
    void display_clear(std::uint32_t rgb) override;
    void display_present() override;
    bool display_is_active() override;
    void display_send_minimise() override;
    Device* display_device() override;

    // desktop_input.cpp
    bool keyboard_setup() override;
    void keyboard_acquire() override;
    bool keyboard_read(std::uint8_t (&keys)[256]) override;
    bool mouse_button(int button) override;
    void pointer_desktop(int& x, int& y) override;
    void pointer_client(int& x, int& y) override;
    void pointer_set(int x, int y) override;

    // desktop_files.cpp
    bool file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                       std::size_t max_size) override;
    PlatformFile* file_create(const std::string& path) override;
    bool file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                               std::size_t size) override;
    void file_close(PlatformFile* file) override;
    bool user_data_root(std::string& out) override;
    char path_separator() override;
    void create_directory(const std::string& path) override;

private:
    enum class DisplayKind { none, windowed, fullscreen };

    // The services and the cursor.
    bool video_ = false;       // SDL's video subsystem is up
    bool gl_library_ = false;  // an OpenGL library could be loaded
    DevicePreference device_preference_ = DevicePreference::automatic;  // CHROMAWEAVE_DEVICE
    bool gl_on_cpu_ = false;       // a GL context showed a renderer running on the CPU
    std::string gl_cpu_renderer_;  // its GL_RENDERER
    bool x11_ = false;
    // The pointer shows when the program wants it and no full screen hides it.
    bool cursor_wanted_ = true;
    bool fullscreen_hides_cursor_ = false;
    void show_cursor();
    unsigned long foreign_window_ = 0;  // the host's X window, 0 for one of our own
    // Errors while the host's window is ours: a host destroys its window when
    // it ends the hack, at once after the signal, so the frame being shown
    // just then fails. That ends the program like the signal, not with Xlib's
    // fatal error.
    std::unique_ptr<XErrorTrap> foreign_errors_;
    bool foreign_window_failed_ = false;  // and the close request was made

    // The program's window and its events.
    static int event_watch(void* self, SDL_Event* event);
    void on_event(const SDL_Event& event);
    SDL_Window* window_ = nullptr;  // the program's window (or the host's)
    // A close request of the full-screen window, waiting for a keyboard read
    // to hand it over (see keyboard_read).
    bool fullscreen_close_ = false;

    // The display and its device.
    SDL_Window* display_window() const;
    void release_fullscreen_window();
    bool open_device(SDL_Window* window, int width, int height, SwapWait wait);
    SDL_Window* fs_window_ = nullptr;  // the full-screen display's own window
    // Under Wayland one SDL window serves the program's window and the full
    // screen in turn, never destroyed before the end: SDL 2.26 destroys a
    // window's data while libdecor still holds its frame, and the next
    // configure event of that frame calls into the freed window. Between the
    // two uses the window waits here.
    bool wayland_ = false;
    SDL_Window* spare_window_ = nullptr;
    DisplayKind kind_ = DisplayKind::none;
    // One of the two draws the open display.
    std::unique_ptr<GlDevice> gl_;
    std::unique_ptr<SoftwareWindow> software_;
    // Standard error says once per run what draws, and why not GL.
    void report_device(const char* why_software);
    bool device_reported_ = false;
    bool fs_active_ = false;
    bool frame_limit_ = false;
    std::uint64_t last_present_ = 0;

    // The keyboard and the mouse.
    std::uint32_t keyboard_window_ = 0;  // SDL window id the keyboard was acquired for
    bool button_pressed_[3] = {};        // a press seen since the button was last asked

    // Files.
    void close_all_files();
    std::set<PlatformFile*> files_;
};

// From now on SIGTERM and SIGINT are the window's close request, which ends
// the program with status 0: how a screen saver stops its hack.
void close_on_termination_signals();

}  // namespace cw::desktop
