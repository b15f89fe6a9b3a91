// The Direct3D 7 device on the display's back buffer and the texture
// surfaces it draws with: the display's Device. The renderer speaks Direct3D
// 7's own states and values, so nearly every call is handed straight through.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <vector>

#include "platform/soft/fixed_function.h"
#include "platform/soft/software_device.h"
#include "platform/texture_registry.h"
#include "platform/win32/keyed_filter.h"
#include "platform/win32/win32_platform.h"

namespace cw {

class Win32Device final : public Device {
public:
    // The display's DirectDraw, its Direct3D interface (null: no 3-D device
    // can be made) and its back buffer; all three outlive the device.
    Win32Device(IDirectDraw7* ddraw, IDirect3D7* d3d, IDirectDrawSurface7* back);
    // The 3-D device goes first, then every texture of the display.
    ~Win32Device() override;
    Win32Device(const Win32Device&) = delete;
    Win32Device& operator=(const Win32Device&) = delete;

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
    // A texture surface and the format its pixels are written in, and its
    // colour key (in that format) once set.
    struct Texture {
        IDirectDrawSurface7* surface = nullptr;
        PixelFormat format{};
        bool keyed = false;
        std::uint32_t key = 0;
    };

    // A copy of a texture's texels in memory, made when a keyed draw of it is
    // filtered, dropped when it is locked, keyed again or freed.
    std::shared_ptr<const SoftwareTexture> texels_of(const Texture& texture);
    // Draws the renderer's quad of a keyed texture as the software device
    // samples it (keyed_filter.h): point-sampled with both filters point, or
    // filtered from the picture the software device makes of it; false when
    // it is no such quad or the picture's texture cannot be had, and the
    // device draws it itself.
    bool draw_keyed(const ScreenVertex* vertices);
    bool back_buffer_size(int& width, int& height);
    bool make_picture_texture(int width, int height);

    IDirectDraw7* ddraw_;
    IDirect3D7* d3d_;
    IDirectDrawSurface7* back_;
    IDirect3DDevice7* device_ = nullptr;
    D3DVIEWPORT7 device_viewport_{};
    TextureRegistry<Texture> textures_;
    std::map<IDirectDrawSurface7*, std::shared_ptr<SoftwareTexture>> copies_;
    TextureHandle bound_ = kNoTexture;  // on stage 0
    fixed_function::DeviceStates states_;  // as set, for keyed_filter
    Viewport viewport_{};
    KeyedFilter keyed_filter_;
    KeyedQuadPicture picture_;
    // The texture a filtered keyed quad's picture is drawn from: the
    // display's format, keyed, at least as large as the picture.
    IDirectDrawSurface7* picture_texture_ = nullptr;
    int picture_width_ = 0, picture_height_ = 0;
    PixelFormat picture_format_{};
    bool has_default_colour_key_ = false;
    std::uint32_t default_colour_key_ = 0;
};

}  // namespace cw
