// The device seam: what draws. A Device is the fixed-function subset of a
// Direct3D 7 device that the renderer uses, and the display's texture
// surfaces, with Direct3D 7's own state names and values, so that the win32
// device is a pass-through and a recording fake can be read against the
// renderer's call list. The open display hands one out
// (Platform::display_device); it lives as long as that display.
//
// Devices: platform/win32 (Direct3D 7 on DirectDraw surfaces),
// platform/gl (OpenGL 3.0 on the desktop, WebGL 2 in a page), platform/soft
// (the software device, drawing into memory, which any backend may use).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace cw {

// ---------------------------------------------------------------------------
// Shared records of the device subset. Names and values follow Direct3D 7 so
// the win32 device is a pass-through and a recording fake can be read
// against the renderer's call list.

// Pre-transformed, lit, textured vertex (D3DFVF_XYZRHW | D3DFVF_DIFFUSE |
// D3DFVF_TEX1): x and y in back-buffer pixels, colour 0xAARRGGBB.
struct ScreenVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse;
    float tu, tv;
};
static_assert(sizeof(ScreenVertex) == 28, "ScreenVertex is the 28-byte D3D vertex");

inline constexpr std::uint32_t kScreenVertexFvf = 0x144;

// D3DVIEWPORT7.
struct Viewport {
    std::uint32_t dwX, dwY, dwWidth, dwHeight;
    float dvMinZ, dvMaxZ;
};

// Render states, texture stage states and their values, as Direct3D 7 numbers them.
enum RenderState : std::uint32_t {
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_COLORKEYENABLE = 41,
    D3DRENDERSTATE_LIGHTING = 137,
    D3DRENDERSTATE_AMBIENT = 139,
};

enum TextureStageState : std::uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_ADDRESS = 12,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
};

enum : std::uint32_t {
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,

    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,

    D3DTA_DIFFUSE = 0,
    D3DTA_TEXTURE = 2,

    D3DTADDRESS_CLAMP = 3,
    D3DTFG_POINT = 1,
    D3DTFG_LINEAR = 2,
    D3DTFN_POINT = 1,
    D3DTFN_LINEAR = 2,

    D3DCULL_NONE = 1,
    D3DCLEAR_TARGET = 1,
    D3DPT_TRIANGLELIST = 4,
};

// Pixel layout of a locked texture surface.
struct PixelFormat {
    int bits_per_pixel;  // 16, 24 or 32
    std::uint32_t red_mask, green_mask, blue_mask, alpha_mask;
};

// A locked texture surface: rows of `pitch` bytes from the top row down.
struct LockedSurface {
    void* bits;
    int pitch;
    int width, height;
    PixelFormat format;
};

// A texture as a device hands it out: the slot it is registered in and the
// generation the slot had then. A slot's generation moves on when its
// texture is released, so a stale handle finds nothing, never the texture
// that took its place. The zero handle is no texture.
struct TextureHandle {
    std::uint32_t slot = 0;  // 1-based; 0 is none
    std::uint32_t generation = 0;

    explicit operator bool() const { return slot != 0; }
    friend bool operator==(const TextureHandle&, const TextureHandle&) = default;
};

inline constexpr TextureHandle kNoTexture{};

// ---------------------------------------------------------------------------
class Device {
public:
    virtual ~Device() = default;

    // --- the 3-D device on the back buffer ------------------------------------
    // True when the display has its 3-D device.
    virtual bool exists() = 0;
    // Creates it on the back buffer, once per display, and takes its viewport
    // as it starts; true when there is one.
    virtual bool create() = 0;
    // The calls below do nothing (begin_scene answers false) without it.
    virtual bool begin_scene() = 0;
    virtual void end_scene() = 0;
    virtual void set_render_state(std::uint32_t state, std::uint32_t value) = 0;
    virtual void set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                         std::uint32_t value) = 0;
    virtual void set_viewport(const Viewport& viewport) = 0;
    // Clear with no rectangles: flags D3DCLEAR_TARGET, colour 0xAARRGGBB.
    virtual void clear(std::uint32_t flags, std::uint32_t colour, float z,
                       std::uint32_t stencil) = 0;
    // A stale or zero handle binds no texture.
    virtual void set_texture(std::uint32_t stage, TextureHandle texture) = 0;
    virtual void draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                                const ScreenVertex* vertices, std::uint32_t count,
                                std::uint32_t flags) = 0;

    // --- textures (with or without the 3-D device) ------------------------------
    // The default colour key (0x00RRGGBB) for textures created from now on
    // without the alpha option.
    virtual void set_default_colour_key(std::uint32_t rgb) = 0;
    // Creates a texture surface registered under `number` (releasing one
    // that is there): with alpha an explicit 32-bit ARGB format, else the
    // display's. The zero handle when it cannot be made.
    virtual TextureHandle texture_create(int number, int width, int height, bool alpha) = 0;
    // Locks the surface for writing; false when it cannot be locked.
    virtual bool texture_lock(TextureHandle texture, LockedSurface& out) = 0;
    virtual void texture_unlock(TextureHandle texture) = 0;
    // Source colour key in the surface's own pixel format (both ends equal).
    virtual void texture_set_colour_key(TextureHandle texture, std::uint32_t key) = 0;
    // Releases the texture registered under `number`; nothing when there is none.
    virtual void texture_free(int number) = 0;

    // --- the back buffer ----------------------------------------------------------
    // The back buffer as it is now: width * height pixels 0x00RRGGBB, top
    // row first; false when it cannot be read.
    virtual bool read_back(std::vector<std::uint32_t>& pixels, int& width, int& height) = 0;
};

}  // namespace cw
