// The software device as a display's Device: the display's textures in
// memory, and a 3-D device that rasterises into the display's back buffer in
// memory. A backend owns the buffers and shows them however it can (the
// headless display keeps them, the desktop one streams them to a window);
// it hands the back buffer in here.
//
// The display's own colour fill is done here too, and waits for the next
// write: the frame's viewport clear follows it at once, and the two are
// then done in one pass over the memory.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "platform/device.h"
#include "platform/soft/memory_textures.h"
#include "platform/soft/software_device.h"

namespace cw {

class SoftwareDisplayDevice final : public Device {
public:
    explicit SoftwareDisplayDevice(const Framebuffer& back) : back_(back) {}

    // The back buffer's memory moved (a flip): the states and viewport stay.
    void set_back_pixels(std::uint32_t* pixels);
    const Framebuffer& back() const { return back_; }

    // DirectDraw's colour fill of the whole back buffer with 0x00RRGGBB.
    void fill(std::uint32_t rgb);
    // Does a fill that is still waiting.
    void flush();
    // Draws what the 3-D device has recorded of its scene so far: before the
    // back buffer or a texture is touched from outside it.
    void finish_drawing();

    // The 3-D device's rasteriser, null until it is created.
    SoftwareDevice* rasteriser() {
        flush();  // whatever is drawn through it lands on the filled buffer
        return device_.get();
    }
    MemoryTextures& textures() { return textures_; }
    const MemoryTextures& textures() const { return textures_; }

    // --- Device ---------------------------------------------------------------
    bool exists() override { return device_ != nullptr; }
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

private:
    Framebuffer back_;
    std::optional<std::uint32_t> pending_fill_;
    std::unique_ptr<SoftwareDevice> device_;
    MemoryTextures textures_;
};

}  // namespace cw
