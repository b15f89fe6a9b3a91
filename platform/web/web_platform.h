// The web platform: Chromaweave in a browser page, built with Emscripten.
//
// The window is a canvas centred in the page at the settings' size (one
// canvas pixel to a device pixel, shrunk to fit a smaller page), the full
// screen the page's stage through the Fullscreen API at the screen's size in
// device pixels. Each display gets a new canvas and its device: WebGL 2
// (platform/gl) where the browser gives a context, else the software device
// shown with putImageData on a 2D canvas. Keys are KeyboardEvent.code in
// DirectInput scan codes, the buttons and the pointer come from pointer
// events (a tap is button 1), the clock is performance.now(), settings.ini
// is the page's query string ahead of a settings.ini beside the page, and
// the preferences live in localStorage. page_glue.js is the page's side.
//
// The browser runs the frame loop (programs/web/web_loop.h): one step per
// animation frame when its slot has come, never a wait inside a step.
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/soft/software_display.h"

namespace cw::gl {
class GlDevice;
}

namespace cw::web {

class WebGlContext;

class WebPlatform final : public Platform {
public:
    WebPlatform();
    ~WebPlatform() override;
    WebPlatform(const WebPlatform&) = delete;
    WebPlatform& operator=(const WebPlatform&) = delete;

    // What draws the open display: "WebGL 2", "2D canvas" or "" (none open).
    const char* engine_name() const;

    // --- for the page's frame loop (programs/web/web_loop.h) -------------------
    // How far the clock has run ahead of real time by the program's sleeps, ms.
    double ahead_ms();
    // The user left the full screen with the browser's own means; once.
    bool take_fullscreen_left();
    // The display's WebGL context was lost; once.
    bool take_context_lost();
    // The keys the page keeps from the browser while the program runs, as
    // scan codes: alone, and with Alt held. Never with Ctrl or Meta, and
    // none once the program has ended.
    void take_keys(const std::vector<int>& alone, const std::vector<int>& with_alt);
    // The page's viewport and the screen in device pixels, and how long ago
    // either last changed (a resize, a rotation, a new pixel ratio).
    struct PageGeometry {
        int page_width = 0, page_height = 0;
        int screen_width = 0, screen_height = 0;
        double settled_ms = 0;
    };
    PageGeometry page_geometry();
    // The first picture is on the page.
    void first_frame_drawn();
    // The program in the page has ended with `code`: the page says so.
    void program_ended(int code);

    // web_platform.cpp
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
    void window_open(int client_width, int client_height, const char* title) override;
    void window_close() override;
    WindowEvent window_fetch_event() override;
    bool window_is_foreground() override;

    // web_display.cpp
    bool display_open_windowed(int width, int height) override;
    bool display_open_fullscreen(int width, int height, int bits_per_pixel, const char* title,
                                 int vsync_mode, int refresh_rate) override;
    void display_close() override;
    void display_clear(std::uint32_t rgb) override;
    void display_present() override;
    bool display_is_active() override;
    void display_send_minimise() override;
    Device* display_device() override;

    // web_input.cpp
    bool keyboard_setup() override;
    void keyboard_acquire() override;
    bool keyboard_read(std::uint8_t (&keys)[256]) override;
    bool mouse_button(int button) override;
    void pointer_desktop(int& x, int& y) override;
    void pointer_client(int& x, int& y) override;
    void pointer_set(int x, int y) override;

    // web_files.cpp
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
    bool open_display(int width, int height, bool fullscreen);
    void choose_device();
    double now_ms();

    bool started_ = false;
    double sleep_until_ms_ = 0;  // the program's sleeps move the clock, never block
    bool window_ = false;

    // The display: one of the two draws it.
    bool fullscreen_ = false;
    int width_ = 0, height_ = 0;
    std::unique_ptr<gl::GlDevice> gl_;
    WebGlContext* webgl_ = nullptr;    // gl_'s context, watched for its loss
    std::vector<std::uint32_t> back_;  // the software device's back buffer
    std::vector<std::uint32_t> rgba_;  // ...as the 2D canvas takes it
    std::unique_ptr<SoftwareDisplayDevice> software_;
    int contexts_lost_ = 0;  // after a few, the software device draws from then on
    bool device_chosen_ = false;
    bool prefer_webgl_ = true;
    std::string webgl_renderer_;   // WebGL's renderer, as the page asked it
    std::string why_canvas_;       // what the console says when the 2D canvas draws
    std::string reported_device_;  // what the console last said draws

    std::set<PlatformFile*> files_;
};

}  // namespace cw::web
