// The headless platform: a virtual desktop, window and display backed by
// memory framebuffers, a virtual (or the real) clock, no input devices unless
// scripted, files through standard C++, and the software device. The tests
// and chromaweave-render run the whole program on it.
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/soft/frame_view.h"
#include "platform/soft/software_device.h"
#include "platform/platform.h"

namespace cw {

struct HeadlessOptions {
    // --- desktop and clock ----------------------------------------------------
    int desktop_width = 1920;
    int desktop_height = 1080;
    // The virtual clock moves only when sleep_ms or advance_ms moves it; the
    // real clock is the steady clock, with real sleeps.
    bool real_clock = false;
    std::uint32_t clock_start_ms = 0;  // the millisecond clock's first value (it wraps)
    // A windowed present waits until 1/61 s has passed since the previous one
    // (on the virtual clock by moving it forward). Off: presents never wait.
    bool windowed_frame_limit = true;

    // --- environment ------------------------------------------------------------
    std::uint64_t random_seed = 1;
    // The per-user data folder; when unset it comes from the environment
    // (APPDATA on Windows, else XDG_CONFIG_HOME, else HOME + "/.config").
    std::optional<std::string> user_data_root;
    bool composition_available = false;  // composition_load succeeds, with a switch
    bool keyboard_available = false;     // keyboard_setup succeeds
    bool echo_message_boxes = true;      // message boxes also go to standard error

    // --- faults, for reliability tests ----------------------------------------
    bool texture_create_fails = false;
    int texture_create_fail_every = 0;  // > 0: every N-th creation attempt fails
    bool texture_lock_fails = false;
    int texture_lock_fail_every = 0;    // > 0: every N-th lock attempt fails
    int fail_display_open_at = 0;       // > 0: the k-th display open (of either kind) fails
    int fail_windowed_open_at = 0;      // > 0: the k-th windowed display open fails
    int fail_fullscreen_open_at = 0;    // > 0: the k-th full-screen display open fails
    bool windowed_open_fails = false;   // every windowed display open fails
    bool fullscreen_open_fails = false; // every full-screen display open fails
    // Full-screen modes are refused for any side of 0 or less and any depth
    // but 32; with this, also for any size but the desktop's (as a server that
    // can only keep its own mode does).
    bool fullscreen_desktop_size_only = false;
    // Further refusals: true = the mode is refused.
    std::function<bool(int width, int height)> fullscreen_mode_refused;
};

class HeadlessPlatform : public Platform {
public:
    explicit HeadlessPlatform(HeadlessOptions options = {});
    ~HeadlessPlatform() override;
    HeadlessPlatform(const HeadlessPlatform&) = delete;
    HeadlessPlatform& operator=(const HeadlessPlatform&) = delete;

    // Knobs may be changed at any time; the clock settings act at construction.
    HeadlessOptions& options() { return options_; }

    // --- drivers ----------------------------------------------------------------
    // Moves the virtual clock forward (does nothing on the real clock).
    void advance_ms(std::uint32_t ms);
    // Queues a window event for window_fetch_event (16 is the close box);
    // closing the window drops what is still queued.
    void post_window_event(int event);
    // Activation of the full-screen display's window; each full-screen open
    // starts active. A minimise message deactivates it.
    void set_active(bool active);
    void set_foreground(bool foreground);  // the program's window is in front
    void set_key(int scancode, bool down);
    void set_button(int button, bool down);  // held from now on, or released
    void click_button(int button);            // pressed and released since last asked
    void set_pointer_desktop(int x, int y);   // the client position follows the window

    // --- what happened --------------------------------------------------------
    enum class DisplayKind { none, windowed, fullscreen };
    DisplayKind display_kind() const { return display_kind_; }
    // The display's buffers (null pixels before the first open). After a
    // close they keep the last picture until the next open.
    FrameView back_buffer() const;
    FrameView front_buffer() const;
    int presents() const { return presents_; }  // pictures shown (a window's copied, a full screen flipped)
    int presents_skipped() const { return presents_skipped_; }  // full screen, while inactive
    int display_opens() const { return display_opens_; }        // attempts, of either kind
    int fullscreen_bits_per_pixel() const { return fs_bits_; }
    int fullscreen_vsync_mode() const { return fs_vsync_; }
    int fullscreen_refresh_rate() const { return fs_refresh_; }
    std::string fullscreen_title() const { return fs_title_; }

    bool window_is_open() const { return window_open_; }
    int window_width() const { return window_width_; }
    int window_height() const { return window_height_; }
    const std::string& window_title() const { return window_title_; }
    int windows_opened() const { return windows_opened_; }
    // Top-left corner of the client area on the desktop (the window is centred).
    int window_x() const { return window_x_; }
    int window_y() const { return window_y_; }

    int cursor_counter() const { return cursor_counter_; }
    const std::vector<std::string>& message_boxes() const { return message_boxes_; }
    int minimise_messages() const { return minimise_messages_; }
    int timer_periods_active() const { return timer_periods_; }  // begins minus ends
    bool composition_enabled() const { return composition_enabled_; }
    bool services_started() const { return services_started_; }
    int services_ended() const { return services_ended_; }

    int textures_alive() const { return static_cast<int>(textures_.size()); }
    int textures_created() const { return textures_created_; }
    int textures_freed() const { return textures_freed_; }
    // Uses of a texture handle after its texture was released (locking it,
    // keying it, binding it): what a double release would have done on the
    // real device. Stays 0 in a sound program.
    int double_frees() const { return stale_handle_uses_; }
    // The texture registered under a number, null when none.
    const SoftwareTexture* texture(int number) const;
    // The device of the open display, null when none was created.
    SoftwareDevice* device() {
        flush_fill();  // whatever is drawn through it lands on the cleared buffer
        return device_.get();
    }
    int open_files() const { return static_cast<int>(files_.size()); }

    // --- Platform ---------------------------------------------------------------
    void start_services() override;
    void end_services() override;
    [[noreturn]] void exit_process(int code) override;
    void desktop_size(int& width, int& height) override;
    bool composition_load() override;
    bool composition_has_switch() override;
    void composition_enable(bool enable) override;
    void composition_free() override;
    std::uint32_t clock_ms() override;
    void sleep_ms(std::uint32_t ms) override;
    std::uint64_t counter_now() override;
    std::uint64_t counter_frequency() override;
    void timer_begin_period(std::uint32_t ms) override;
    void timer_end_period(std::uint32_t ms) override;
    void window_open(int client_width, int client_height, const char* title) override;
    void window_close() override;
    int window_fetch_event() override;
    bool window_is_foreground() override;
    bool display_open_windowed(int width, int height) override;
    bool display_open_fullscreen(int width, int height, int bits_per_pixel, const char* title,
                                 int vsync_mode, int refresh_rate) override;
    void display_close() override;
    void display_clear(std::uint32_t rgb) override;
    void display_present() override;
    bool display_is_active() override;
    void display_send_minimise() override;
    int cursor_show(bool show) override;
    void message_box(const char* title, const char* text) override;
    bool device_exists() override;
    bool device_create() override;
    bool device_begin_scene() override;
    void device_end_scene() override;
    void device_set_render_state(std::uint32_t state, std::uint32_t value) override;
    void device_set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                        std::uint32_t value) override;
    void device_set_viewport(const Viewport& viewport) override;
    void device_clear(std::uint32_t flags, std::uint32_t colour, float z,
                      std::uint32_t stencil) override;
    void device_set_texture(std::uint32_t stage, TextureHandle texture) override;
    void device_draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                               const ScreenVertex* vertices, std::uint32_t count,
                               std::uint32_t flags) override;
    void device_set_default_colour_key(std::uint32_t rgb) override;
    TextureHandle texture_create(int number, int width, int height, bool alpha) override;
    bool texture_lock(TextureHandle texture, LockedSurface& out) override;
    void texture_unlock(TextureHandle texture) override;
    void texture_set_colour_key(TextureHandle texture, std::uint32_t key) override;
    void texture_free(int number) override;
    bool keyboard_setup() override;
    void keyboard_acquire() override;
    bool keyboard_read(std::uint8_t (&keys)[256]) override;
    bool mouse_button(int button) override;
    void pointer_desktop(int& x, int& y) override;
    void pointer_client(int& x, int& y) override;
    void pointer_set(int x, int y) override;
    bool file_read_all(const std::string& path, std::vector<std::uint8_t>& out) override;
    PlatformFile* file_create(const std::string& path) override;
    bool file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                               std::size_t size) override;
    void file_close(PlatformFile* file) override;
    bool user_data_root(std::string& out) override;
    char path_separator() override;
    void create_directory(const std::string& path) override;
    std::uint64_t random_seed() override;

private:
    struct TextureEntry {
        std::uintptr_t id;
        std::shared_ptr<SoftwareTexture> texture;
    };
    struct OpenFile;

    std::uint64_t now_us();
    Framebuffer back_target();
    void flush_fill();  // does a display clear still waiting
    std::shared_ptr<SoftwareTexture> lookup(TextureHandle handle);
    bool open_display(DisplayKind kind, int width, int height, int bits_per_pixel);

    HeadlessOptions options_;

    // Clock: microseconds since construction (virtual or measured).
    std::uint64_t virtual_us_ = 0;
    std::chrono::steady_clock::time_point real_start_;
    std::uint64_t last_windowed_present_us_ = 0;
    bool have_windowed_present_ = false;

    bool services_started_ = false;
    int services_ended_ = 0;
    bool composition_loaded_ = false;
    bool composition_enabled_ = true;
    int timer_periods_ = 0;

    bool window_open_ = false;
    int window_width_ = 0, window_height_ = 0;
    int window_x_ = 0, window_y_ = 0;
    std::string window_title_;
    int windows_opened_ = 0;
    std::deque<int> window_events_;
    bool foreground_ = true;

    DisplayKind display_kind_ = DisplayKind::none;
    int display_width_ = 0, display_height_ = 0;
    PixelMemory back_, front_;  // black when the display opens
    bool back_black_ = false, front_black_ = false;  // known all black (no device yet)
    std::optional<std::uint32_t> pending_fill_;  // a display clear not yet done
    bool active_ = true;
    int display_opens_ = 0, windowed_opens_ = 0, fullscreen_opens_ = 0;
    int presents_ = 0, presents_skipped_ = 0;
    int fs_bits_ = 0, fs_vsync_ = 0, fs_refresh_ = 0;
    std::string fs_title_;
    int minimise_messages_ = 0;
    int cursor_counter_ = 0;
    std::vector<std::string> message_boxes_;

    std::unique_ptr<SoftwareDevice> device_;
    std::map<int, TextureEntry> textures_;  // by texture number
    std::unordered_map<std::uintptr_t, std::shared_ptr<SoftwareTexture>> live_;  // by handle
    std::uintptr_t next_texture_id_ = 1;
    bool have_default_key_ = false;
    std::uint32_t default_key_ = 0;
    int texture_create_attempts_ = 0, texture_lock_attempts_ = 0;
    int textures_created_ = 0, textures_freed_ = 0, stale_handle_uses_ = 0;

    bool keyboard_ready_ = false;
    std::uint8_t keys_[256] = {};
    bool button_held_[3] = {};
    bool button_clicked_[3] = {};
    int pointer_x_ = 0, pointer_y_ = 0;

    std::vector<std::unique_ptr<OpenFile>> files_;
};

}  // namespace cw
