// The headless platform: a virtual desktop, window and display backed by
// memory framebuffers, a virtual (or the real) clock, no input devices unless
// scripted, and files through standard C++. Its display draws with the
// software device. The tests and chromaweave-render run the whole program
// on it; the faults a test needs come from a wrapper (tests/fake).
#pragma once

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/platform.h"
#include "platform/soft/frame_view.h"
#include "platform/soft/software_display.h"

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
    // (APPDATA on Windows, else the XDG rule: an absolute XDG_CONFIG_HOME,
    // else HOME + "/.config").
    std::optional<std::string> user_data_root;
    bool composition_available = false;  // composition_load succeeds, with a switch
    bool keyboard_available = false;     // keyboard_setup succeeds
    bool echo_message_boxes = true;      // message boxes also go to standard error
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
    // Queues a window event for window_fetch_event; closing the window drops
    // what is still queued.
    void post_window_event(WindowEvent event);
    // Activation of the full-screen display's window; each full-screen open
    // starts active. A minimise message deactivates it.
    void set_active(bool active);
    void set_foreground(bool foreground);  // the program's window is in front
    void set_key(int scancode, bool down);
    void set_button(int button, bool down);  // held from now on, or released
    void click_button(int button);           // pressed and released since last asked
    void set_pointer_desktop(int x, int y);  // the client position follows the window

    // --- what happened --------------------------------------------------------
    enum class DisplayKind { none, windowed, fullscreen };
    DisplayKind display_kind() const { return display_kind_; }
    // The display's buffers (null pixels before the first open). After a
    // close they keep the last picture until the next open.
    FrameView back_buffer() const;
    FrameView front_buffer() const;
    int presents() const {
        return presents_;
    }  // pictures shown (a window's copied, a full screen flipped)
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

    // The pointer shows: the program wants it, and no full screen hides it.
    bool cursor_visible() const { return cursor_wanted_ && !fullscreen_hides_cursor_; }
    // The clock, in microseconds (virtual or real, as the options say).
    std::uint64_t clock_us() { return now_us(); }
    const std::vector<std::string>& message_boxes() const { return message_boxes_; }
    int minimise_messages() const { return minimise_messages_; }
    int timer_periods_active() const { return timer_periods_; }  // begins minus ends
    bool composition_enabled() const { return composition_enabled_; }
    bool services_started() const { return services_started_; }
    int services_ended() const { return services_ended_; }

    // Textures of the open display, and made and released since start.
    int textures_alive() const { return device_ ? device_->textures().alive() : 0; }
    int textures_created() const;
    int textures_freed() const;
    // Uses of a texture handle after its texture was released (locking it,
    // keying it, binding it): what a double release would have done on the
    // real device. Stays 0 in a sound program.
    int stale_handle_uses() const;
    // The texture registered under a number, null when none.
    const SoftwareTexture* texture(int number) const;
    // The 3-D device of the open display, null when none was created.
    SoftwareDevice* device() { return device_ ? device_->rasteriser() : nullptr; }
    int open_files() const { return static_cast<int>(files_.size()); }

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
    Device* display_device() override { return device_.get(); }
    bool keyboard_setup() override;
    void keyboard_acquire() override;
    bool keyboard_read(std::uint8_t (&keys)[256]) override;
    bool mouse_button(int button) override;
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

private:
    struct OpenFile;

    std::uint64_t now_us();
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
    std::deque<WindowEvent> window_events_;
    bool foreground_ = true;

    DisplayKind display_kind_ = DisplayKind::none;
    int display_width_ = 0, display_height_ = 0;
    PixelMemory back_, front_;                       // black when the display opens
    bool back_black_ = false, front_black_ = false;  // known all black (no 3-D device yet)
    std::unique_ptr<SoftwareDisplayDevice> device_;  // while a display is open
    bool active_ = true;
    int display_opens_ = 0;
    int presents_ = 0, presents_skipped_ = 0;
    int fs_bits_ = 0, fs_vsync_ = 0, fs_refresh_ = 0;
    std::string fs_title_;
    int minimise_messages_ = 0;
    bool cursor_wanted_ = true;
    bool fullscreen_hides_cursor_ = false;
    std::vector<std::string> message_boxes_;

    // Counts of the displays closed before the open one.
    int closed_textures_created_ = 0, closed_textures_freed_ = 0, closed_stale_uses_ = 0;

    bool keyboard_ready_ = false;
    std::uint8_t keys_[256] = {};
    bool button_held_[3] = {};
    bool button_clicked_[3] = {};
    int pointer_x_ = 0, pointer_y_ = 0;

    std::vector<std::unique_ptr<OpenFile>> files_;
};

}  // namespace cw
