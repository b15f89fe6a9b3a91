// A platform that hands every call to the one it wraps: the base of the
// wrappers the tests put around a real platform (the faults, the test
// switches), each of which overrides only what it changes.
#pragma once

#include <cstdlib>

#include "platform/platform.h"

namespace cw::test {

// Answers each platform call by making the same call once on the wrapped platform, with the same
// arguments, and handing back its result. Its only state is the reference to that platform, so a
// derived wrapper sees just the calls it overrides and the rest go straight through. Calls the
// wrapped platform makes on itself do not come back through the wrapper.
class ForwardingPlatform : public Platform {
public:
    explicit ForwardingPlatform(Platform& inner) : inner_(inner) {}

    // Calls made through this reference bypass the derived wrapper's overrides: an open made here
    // on a FaultyPlatform is neither counted nor refused.
    Platform& inner() { return inner_; }

    void start_services() override { inner_.start_services(); }
    void end_services() override { inner_.end_services(); }
    void desktop_size(int& width, int& height) override { inner_.desktop_size(width, height); }
    bool composition_load() override { return inner_.composition_load(); }
    bool composition_has_switch() override { return inner_.composition_has_switch(); }
    void composition_enable(bool enable) override { inner_.composition_enable(enable); }
    void composition_free() override { inner_.composition_free(); }
    // One inner read per call, so a clock that advances with each read, as the fake's can, moves
    // no faster when wrapped.
    std::uint32_t clock_ms() override { return inner_.clock_ms(); }
    void sleep_ms(std::uint32_t ms) override { inner_.sleep_ms(ms); }
    void timer_begin_period(std::uint32_t ms) override { inner_.timer_begin_period(ms); }
    void timer_end_period(std::uint32_t ms) override { inner_.timer_end_period(ms); }
    void window_open(int client_width, int client_height, const char* title) override {
        inner_.window_open(client_width, client_height, title);
    }
    void window_close() override { inner_.window_close(); }
    // Fetching may take the event off a queue, so an override that fetches must return or keep
    // what it got, or the event is lost.
    WindowEvent window_fetch_event() override { return inner_.window_fetch_event(); }
    bool window_is_foreground() override { return inner_.window_is_foreground(); }
    bool display_open_windowed(int width, int height) override {
        return inner_.display_open_windowed(width, height);
    }
    bool display_open_fullscreen(int width, int height, int bits_per_pixel, const char* title,
                                 int vsync_mode, int refresh_rate) override {
        return inner_.display_open_fullscreen(width, height, bits_per_pixel, title, vsync_mode,
                                              refresh_rate);
    }
    void display_close() override { inner_.display_close(); }
    void display_clear(std::uint32_t rgb) override { inner_.display_clear(rgb); }
    void display_present() override { inner_.display_present(); }
    bool display_is_active() override { return inner_.display_is_active(); }
    void display_send_minimise() override { inner_.display_send_minimise(); }
    void set_cursor_visible(bool visible) override { inner_.set_cursor_visible(visible); }
    void message_box(const char* title, const char* text) override {
        inner_.message_box(title, text);
    }
    // This is the wrapped platform's own device, so calls on it skip the wrapper. To change device
    // calls, override this and return a Device of your own, as FaultyPlatform does. A null passes
    // through as it is.
    Device* display_device() override { return inner_.display_device(); }
    bool keyboard_setup() override { return inner_.keyboard_setup(); }
    void keyboard_acquire() override { inner_.keyboard_acquire(); }
    bool keyboard_read(std::uint8_t (&keys)[256]) override { return inner_.keyboard_read(keys); }
    bool mouse_button(int button) override { return inner_.mouse_button(button); }
    void pointer_desktop(int& x, int& y) override { inner_.pointer_desktop(x, y); }
    void pointer_client(int& x, int& y) override { inner_.pointer_client(x, y); }
    void pointer_set(int x, int y) override { inner_.pointer_set(x, y); }
    // The size limit is left to the wrapped platform, and out holds whatever that platform leaves
    // in it, on failure too.
    bool file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                       std::size_t max_size) override {
        return inner_.file_read_all(path, out, max_size);
    }
    // The handle comes from the wrapped platform, so it must go back to that same platform,
    // directly or through this wrapper, for writing and closing.
    PlatformFile* file_create(const std::string& path) override { return inner_.file_create(path); }
    bool file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                               std::size_t size) override {
        return inner_.file_replace_contents(file, data, size);
    }
    void file_close(PlatformFile* file) override { inner_.file_close(file); }
    bool user_data_root(std::string& out) override { return inner_.user_data_root(out); }
    char path_separator() override { return inner_.path_separator(); }
    void create_directory(const std::string& path) override { inner_.create_directory(path); }
    std::uint64_t random_seed() override { return inner_.random_seed(); }

protected:
    // Not owned: the wrapped platform must outlive the wrapper. Overrides use it to carry on with
    // the real call; calling their own method instead would recurse.
    Platform& inner_;
};

}  // namespace cw::test
