// Any platform, with the faults a test scripts (faults.h): every call goes
// through to the platform it wraps, except those a fault refuses. A refused
// display open reaches the platform as an open it cannot do (a size of 0),
// so that the platform's own failure path runs; a refused texture creation
// releases what was registered under the number, as a failed creation does.
#pragma once

#include "fake/faults.h"
#include "platform/platform.h"

namespace cw::test {

class FaultyPlatform final : public Platform {
public:
    explicit FaultyPlatform(Platform& inner) : inner_(inner), device_(*this) {}

    Faults faults;
    Platform& inner() { return inner_; }

    void start_services() override { inner_.start_services(); }
    void end_services() override { inner_.end_services(); }
    [[noreturn]] void exit_process(int code) override;
    void desktop_size(int& width, int& height) override { inner_.desktop_size(width, height); }
    bool composition_load() override { return inner_.composition_load(); }
    bool composition_has_switch() override { return inner_.composition_has_switch(); }
    void composition_enable(bool enable) override { inner_.composition_enable(enable); }
    void composition_free() override { inner_.composition_free(); }
    std::uint32_t clock_ms() override { return inner_.clock_ms(); }
    void sleep_ms(std::uint32_t ms) override { inner_.sleep_ms(ms); }
    std::uint64_t counter_now() override { return inner_.counter_now(); }
    std::uint64_t counter_frequency() override { return inner_.counter_frequency(); }
    void timer_begin_period(std::uint32_t ms) override { inner_.timer_begin_period(ms); }
    void timer_end_period(std::uint32_t ms) override { inner_.timer_end_period(ms); }
    void window_open(int client_width, int client_height, const char* title) override {
        inner_.window_open(client_width, client_height, title);
    }
    void window_close() override { inner_.window_close(); }
    int window_fetch_event() override { return inner_.window_fetch_event(); }
    bool window_is_foreground() override { return inner_.window_is_foreground(); }
    bool display_open_windowed(int width, int height) override;
    bool display_open_fullscreen(int width, int height, int bits_per_pixel, const char* title,
                                 int vsync_mode, int refresh_rate) override;
    void display_close() override { inner_.display_close(); }
    void display_clear(std::uint32_t rgb) override { inner_.display_clear(rgb); }
    void display_present() override { inner_.display_present(); }
    bool display_is_active() override { return inner_.display_is_active(); }
    void display_send_minimise() override { inner_.display_send_minimise(); }
    int cursor_show(bool show) override { return inner_.cursor_show(show); }
    void message_box(const char* title, const char* text) override {
        inner_.message_box(title, text);
    }
    Device* display_device() override;
    bool keyboard_setup() override { return inner_.keyboard_setup(); }
    void keyboard_acquire() override { inner_.keyboard_acquire(); }
    bool keyboard_read(std::uint8_t (&keys)[256]) override { return inner_.keyboard_read(keys); }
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
    std::uint64_t random_seed() override { return inner_.random_seed(); }

private:
    // The open display's device, with the device and texture faults.
    class FaultyDevice final : public Device {
    public:
        explicit FaultyDevice(FaultyPlatform& owner) : owner_(owner) {}
        Device* inner = nullptr;

        bool exists() override { return inner->exists(); }
        bool create() override { return inner->create(); }
        bool begin_scene() override;
        void end_scene() override { inner->end_scene(); }
        void set_render_state(std::uint32_t state, std::uint32_t value) override {
            inner->set_render_state(state, value);
        }
        void set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                     std::uint32_t value) override {
            inner->set_texture_stage_state(stage, state, value);
        }
        void set_viewport(const Viewport& viewport) override { inner->set_viewport(viewport); }
        void clear(std::uint32_t flags, std::uint32_t colour, float z,
                   std::uint32_t stencil) override {
            inner->clear(flags, colour, z, stencil);
        }
        void set_texture(std::uint32_t stage, TextureHandle texture) override {
            inner->set_texture(stage, texture);
        }
        void draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                            const ScreenVertex* vertices, std::uint32_t count,
                            std::uint32_t flags) override {
            inner->draw_primitive(primitive, fvf, vertices, count, flags);
        }
        void set_default_colour_key(std::uint32_t rgb) override {
            inner->set_default_colour_key(rgb);
        }
        TextureHandle texture_create(int number, int width, int height, bool alpha) override;
        bool texture_lock(TextureHandle texture, LockedSurface& out) override;
        void texture_unlock(TextureHandle texture) override { inner->texture_unlock(texture); }
        void texture_set_colour_key(TextureHandle texture, std::uint32_t key) override {
            inner->texture_set_colour_key(texture, key);
        }
        void texture_free(int number) override { inner->texture_free(number); }
        bool read_back(std::vector<std::uint32_t>& pixels, int& width, int& height) override {
            return inner->read_back(pixels, width, height);
        }

    private:
        FaultyPlatform& owner_;
    };

    Platform& inner_;
    FaultyDevice device_;
};

}  // namespace cw::test
