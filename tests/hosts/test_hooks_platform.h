// The test programs' platform: any platform, with the test switches
// (test_hooks.h) meaning the same on every backend. Every call goes through
// to the platform it wraps, except what a switch takes over:
//
//  - the seed: random_seed answers it, and nothing else changes;
//  - the virtual clock: clock_ms, sleep_ms, counter_now and counter_frequency
//    answer from a clock of microseconds that starts at 0 and moves only by
//    the program's sleeps, and a windowed present that comes sooner than
//    1/61 s after the previous one moves it to just past that point. These
//    are the headless platform's rules, so that a backend's frames match
//    chromaweave-render's step for step; the backend's own frame limit
//    still waits in real time;
//  - the capture: the S-th display_present first writes the back buffer as
//    a PNG. After the last capture the program is asked to end the ordinary
//    way, so that its shut-down runs: in a window window_fetch_event reports
//    the close request, in full screen keyboard_read reports Escape held.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "hosts/test_hooks.h"
#include "platform/platform.h"

namespace cw::test {

class TestHooksPlatform final : public Platform {
public:
    // `device_name`, when given, names what draws the open display in the
    // line each capture writes to standard error.
    TestHooksPlatform(Platform& inner, TestHooks hooks,
                      std::function<std::string()> device_name = {});

    const TestHooks& hooks() const { return hooks_; }

    void start_services() override { inner_.start_services(); }
    void end_services() override;
    [[noreturn]] void exit_process(int code) override;
    void desktop_size(int& width, int& height) override { inner_.desktop_size(width, height); }
    bool composition_load() override { return inner_.composition_load(); }
    bool composition_has_switch() override { return inner_.composition_has_switch(); }
    void composition_enable(bool enable) override { inner_.composition_enable(enable); }
    void composition_free() override { inner_.composition_free(); }
    std::uint32_t clock_ms() override;
    void sleep_ms(std::uint32_t ms) override;
    std::uint64_t counter_now() override;
    std::uint64_t counter_frequency() override;
    void timer_begin_period(std::uint32_t ms) override { inner_.timer_begin_period(ms); }
    void timer_end_period(std::uint32_t ms) override { inner_.timer_end_period(ms); }
    void window_open(int client_width, int client_height, const char* title) override {
        inner_.window_open(client_width, client_height, title);
    }
    void window_close() override { inner_.window_close(); }
    int window_fetch_event() override;
    bool window_is_foreground() override { return inner_.window_is_foreground(); }
    bool display_open_windowed(int width, int height) override;
    bool display_open_fullscreen(int width, int height, int bits_per_pixel, const char* title,
                                 int vsync_mode, int refresh_rate) override;
    void display_close() override;
    void display_clear(std::uint32_t rgb) override { inner_.display_clear(rgb); }
    void display_present() override;
    bool display_is_active() override { return inner_.display_is_active(); }
    void display_send_minimise() override { inner_.display_send_minimise(); }
    int cursor_show(bool show) override { return inner_.cursor_show(show); }
    void message_box(const char* title, const char* text) override {
        inner_.message_box(title, text);
    }
    Device* display_device() override { return inner_.display_device(); }
    bool keyboard_setup() override { return inner_.keyboard_setup(); }
    void keyboard_acquire() override { inner_.keyboard_acquire(); }
    bool keyboard_read(std::uint8_t (&keys)[256]) override;
    bool mouse_button(int button) override { return inner_.mouse_button(button); }
    void pointer_desktop(int& x, int& y) override { inner_.pointer_desktop(x, y); }
    void pointer_client(int& x, int& y) override { inner_.pointer_client(x, y); }
    void pointer_set(int x, int y) override { inner_.pointer_set(x, y); }
    bool file_read_all(const std::string& path, std::vector<std::uint8_t>& out) override {
        return inner_.file_read_all(path, out);
    }
    PlatformFile* file_create(const std::string& path) override { return inner_.file_create(path); }
    bool file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                               std::size_t size) override {
        return inner_.file_replace_contents(file, data, size);
    }
    void file_close(PlatformFile* file) override { inner_.file_close(file); }
    bool user_data_root(std::string& out) override { return inner_.user_data_root(out); }
    char path_separator() override { return inner_.path_separator(); }
    void create_directory(const std::string& path) override { inner_.create_directory(path); }
    std::uint64_t random_seed() override;

private:
    enum class DisplayKind { none, windowed, fullscreen };

    void capture_presentation();

    Platform& inner_;
    TestHooks hooks_;
    std::function<std::string()> device_name_;

    // The display the wrapped platform has open, as its answers said.
    DisplayKind display_ = DisplayKind::none;

    // The virtual clock, in microseconds, and the last windowed present on it.
    std::uint64_t virtual_us_ = 0;
    std::uint64_t last_windowed_present_us_ = 0;
    bool have_windowed_present_ = false;

    // The capture, and the end it asks for.
    int presentations_ = 0;
    std::size_t next_capture_ = 0;
    bool close_request_ = false;  // window_fetch_event reports it once
    bool escape_held_ = false;    // keyboard_read reports Escape down from now on
};

}  // namespace cw::test
