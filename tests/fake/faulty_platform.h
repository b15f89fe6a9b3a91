// Any platform, with the faults a test scripts (faults.h): every call goes
// through to the platform it wraps, except those a fault refuses. A refused
// display open reaches the platform as an open it cannot do (a size of 0),
// so that the platform's own failure path runs; a refused texture creation
// releases what was registered under the number, as a failed creation does.
#pragma once

#include "fake/faults.h"
#include "fake/forwarding_platform.h"

namespace cw::test {

class FaultyPlatform final : public ForwardingPlatform {
public:
    explicit FaultyPlatform(Platform& inner) : ForwardingPlatform(inner), device_(*this) {}

    Faults faults;

    bool display_open_windowed(int width, int height) override;
    bool display_open_fullscreen(int width, int height, int bits_per_pixel, const char* title,
                                 int vsync_mode, int refresh_rate) override;
    Device* display_device() override;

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

    FaultyDevice device_;
};

}  // namespace cw::test
