// A recording fake of the platform seam and of the device seam for the
// core's tests: a virtual clock, scriptable results, and a log of every call
// in order. It is its own display device, and hands itself out whether a
// display is open or not, so that the core's texture and device calls can
// be scripted and read without opening one.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fake/faults.h"
#include "platform/platform.h"

namespace cw::test {

struct FakeTexture {
    TextureHandle handle;
    int number;
    int width, height;
    bool alpha;
    std::uint32_t colour_key;
    bool has_colour_key;
    std::vector<std::uint8_t> pixels;  // 32 bits per pixel, B G R A
};

class FakePlatform : public Platform, public Device {
public:
    FakePlatform();
    ~FakePlatform() override;

    // --- what the fake was asked, in order ------------------------------------
    // One line per call, e.g. "window_open 640 352 Chromaweave". Calls that
    // happen every step and would drown the log (clock_ms, keyboard_read,
    // mouse and pointer queries, window_is_foreground) are counted instead.
    std::vector<std::string> calls;
    bool log_device_calls = true;  // SetRenderState and friends
    int clock_reads = 0;
    int keyboard_reads = 0;
    bool log_keyboard_reads = false;  // also log "keyboard_read" to see its place in the order
    int sleeps = 0;

    // Lines of `calls` that start with the prefix, in order.
    std::vector<std::string> calls_starting(const std::string& prefix) const;
    int count(const std::string& prefix) const;
    void clear_calls() { calls.clear(); }

    // --- scripts ----------------------------------------------------------------
    int desktop_w = 1920, desktop_h = 1080;
    bool composition_loads = true, composition_switch = true;

    std::uint32_t now_ms = 1000;                  // the virtual millisecond clock
    std::uint32_t ms_per_clock_read = 0;          // auto-advance on each read
    std::function<void(FakePlatform&)> on_sleep;  // runs after each sleep

    std::deque<WindowEvent> window_events;  // drained by window_fetch_event
    bool window_open_now = false;
    bool foreground = true;

    // Display opens, device and texture calls that fail.
    Faults faults;

    int display_opens = 0;
    bool display_open_now = false;
    bool display_fullscreen = false;
    bool active = true;
    bool cursor_visible = true;

    bool device_present = false;
    std::vector<ScreenVertex> last_vertices;  // of the last draw
    std::vector<std::vector<ScreenVertex>> draws;

    PixelFormat texture_format{32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0};
    std::map<int, std::unique_ptr<FakeTexture>> textures;  // live, by number
    int textures_created = 0, textures_freed = 0;
    std::uint32_t default_colour_key = 0;

    bool keyboard_ok = true;
    bool keyboard_read_ok = true;
    std::uint8_t keys[256] = {};
    void set_key(int scancode, bool down) {
        if (scancode >= 0 && scancode < 256) keys[scancode] = down ? 0x80 : 0;
    }

    bool button[3] = {};
    int desktop_x = 0, desktop_y = 0;
    int client_x = -1, client_y = -1;

    std::map<std::string, std::vector<std::uint8_t>> files;    // readable files
    std::set<std::string> unreadable;                          // exist but cannot be read
    std::set<std::string> uncreatable;                         // file_create fails
    std::set<std::string> refused_writes;  // file_replace_contents fails (a full disk)
    std::map<std::string, std::vector<std::uint8_t>> written;  // contents after writes
    std::set<std::string> directories;                         // created by create_directory
    bool has_user_data_root = true;
    std::string user_data = "/home/user/.config";
    char separator = '/';

    std::uint64_t seed = 1;

    // --- Platform ---------------------------------------------------------------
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
    void window_open(int client_width, int client_height, const char* title) override;
    void window_close() override;
    WindowEvent window_fetch_event() override;
    bool window_is_foreground() override;
    bool display_open_windowed(int width, int height) override;
    bool display_open_fullscreen(int width, int height, int bits_per_pixel, const char* title,
                                 int vsync_mode, int refresh_rate) override;
    void display_close() override;
    void display_clear(std::uint32_t rgb) override;
    void display_present() override;
    bool display_is_active() override;
    void display_send_minimise() override;
    void set_cursor_visible(bool visible) override;
    void message_box(const char* title, const char* text) override;
    Device* display_device() override { return this; }
    bool keyboard_setup() override;
    void keyboard_acquire() override;
    bool keyboard_read(std::uint8_t (&keys_out)[256]) override;
    bool mouse_button(int which) override;
    void pointer_desktop(int& x, int& y) override;
    void pointer_client(int& x, int& y) override;
    void pointer_set(int x, int y) override;
    bool file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                       std::size_t max_size) override;
    PlatformFile* file_create(const std::string& path) override;
    bool file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                               std::size_t size) override;
    void file_close(PlatformFile* file) override;
    bool user_data_root(std::string& out) override;
    char path_separator() override;
    void create_directory(const std::string& path) override;
    std::uint64_t random_seed() override;

    // --- Device -----------------------------------------------------------------
    bool exists() override;
    bool create() override;
    bool begin_scene() override;
    void end_scene() override;
    void set_render_state(std::uint32_t state, std::uint32_t value) override;
    void set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                 std::uint32_t value) override;
    void set_viewport(const Viewport& viewport) override;
    void clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) override;
    void set_texture(std::uint32_t stage, TextureHandle texture) override;
    void draw_primitive(std::uint32_t primitive, std::uint32_t fvf, const ScreenVertex* vertices,
                        std::uint32_t count, std::uint32_t flags) override;
    void set_default_colour_key(std::uint32_t rgb) override;
    TextureHandle texture_create(int number, int width, int height, bool alpha) override;
    bool texture_lock(TextureHandle texture, LockedSurface& out) override;
    void texture_unlock(TextureHandle texture) override;
    void texture_set_colour_key(TextureHandle texture, std::uint32_t key) override;
    void texture_free(int number) override;
    bool read_back(std::vector<std::uint32_t>& pixels, int& width, int& height) override;

    // The number a texture handle was created under, -1 for none or a stale one.
    int texture_number(TextureHandle texture) const;

private:
    FakeTexture* find(TextureHandle texture) const;
    std::uint32_t next_texture_serial_ = 1;
    void log(std::string line) { calls.push_back(std::move(line)); }
    struct File {
        std::string path;
    };
    std::vector<std::unique_ptr<File>> open_files_;
};

// Helper to fill a file from text.
inline std::vector<std::uint8_t> bytes(const std::string& text) {
    return std::vector<std::uint8_t>(text.begin(), text.end());
}

}  // namespace cw::test
