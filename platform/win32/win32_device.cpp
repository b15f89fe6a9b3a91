// The Direct3D 7 device on the display's back buffer and the texture
// surfaces it draws with. The renderer speaks Direct3D 7's own states and
// values, so nearly every call here is handed straight through.
#include "platform/win32/win32_platform.h"

namespace cw {

namespace {

template <typename Interface>
void release(Interface*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// Remembers every device offered; the last one wins, which on the systems
// of the program's time is the most capable (the hardware devices come
// after the software rasterisers).
HRESULT CALLBACK remember_device(LPSTR, LPSTR, LPD3DDEVICEDESC7 desc, LPVOID context) {
    if (desc != nullptr) *static_cast<GUID*>(context) = desc->deviceGUID;
    return D3DENUMRET_OK;
}

PixelFormat pixel_format_of(const DDPIXELFORMAT& pf) {
    PixelFormat format{};
    format.bits_per_pixel = static_cast<int>(pf.dwRGBBitCount);
    format.red_mask = pf.dwRBitMask;
    format.green_mask = pf.dwGBitMask;
    format.blue_mask = pf.dwBBitMask;
    format.alpha_mask = (pf.dwFlags & DDPF_ALPHAPIXELS) != 0 ? pf.dwRGBAlphaBitMask : 0;
    return format;
}

// 0x00RRGGBB in a surface's own pixel format: the top bits of each channel.
std::uint32_t pack_rgb(std::uint32_t rgb, const PixelFormat& format) {
    auto field = [](std::uint32_t value8, std::uint32_t mask) -> std::uint32_t {
        if (mask == 0) return 0;
        int shift = 0;
        while (((mask >> shift) & 1u) == 0) ++shift;
        int bits = 0;
        while (shift + bits < 32 && ((mask >> (shift + bits)) & 1u) != 0) ++bits;
        const std::uint32_t value = bits >= 8 ? value8 << (bits - 8) : value8 >> (8 - bits);
        return (value << shift) & mask;
    };
    return field((rgb >> 16) & 0xFF, format.red_mask) |
           field((rgb >> 8) & 0xFF, format.green_mask) | field(rgb & 0xFF, format.blue_mask);
}

}  // namespace

// --- the device ---------------------------------------------------------------

bool Win32Platform::device_exists() { return device_ != nullptr; }

bool Win32Platform::device_create() {
    if (device_ != nullptr) return true;
    if (d3d_ == nullptr || back_ == nullptr) return false;
    GUID device_guid = IID_IDirect3DRGBDevice;
    GUID last = GUID_NULL;
    if (SUCCEEDED(d3d_->EnumDevices(&remember_device, &last)) && last != GUID_NULL)
        device_guid = last;
    if (FAILED(d3d_->CreateDevice(device_guid, back_, &device_)) || device_ == nullptr) {
        device_ = nullptr;
        return false;
    }
    device_->GetViewport(&device_viewport_);
    return true;
}

void Win32Platform::release_device() {
    if (device_ != nullptr) device_->SetTexture(0, nullptr);
    release(device_);
}

bool Win32Platform::device_begin_scene() {
    return device_ != nullptr && SUCCEEDED(device_->BeginScene());
}

void Win32Platform::device_end_scene() {
    if (device_ != nullptr) device_->EndScene();
}

void Win32Platform::device_set_render_state(std::uint32_t state, std::uint32_t value) {
    if (device_ != nullptr) device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
}

void Win32Platform::device_set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                                   std::uint32_t value) {
    if (device_ != nullptr)
        device_->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
}

void Win32Platform::device_set_viewport(const Viewport& viewport) {
    if (device_ == nullptr) return;
    D3DVIEWPORT7 vp{};
    vp.dwX = viewport.dwX;
    vp.dwY = viewport.dwY;
    vp.dwWidth = viewport.dwWidth;
    vp.dwHeight = viewport.dwHeight;
    vp.dvMinZ = viewport.dvMinZ;
    vp.dvMaxZ = viewport.dvMaxZ;
    device_->SetViewport(&vp);
}

void Win32Platform::device_clear(std::uint32_t flags, std::uint32_t colour, float z,
                                 std::uint32_t stencil) {
    if (device_ != nullptr) device_->Clear(0, nullptr, flags, colour, z, stencil);
}

void Win32Platform::device_set_texture(std::uint32_t stage, TextureHandle texture) {
    if (device_ != nullptr)
        device_->SetTexture(stage, texture != nullptr ? texture->surface : nullptr);
}

void Win32Platform::device_draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                                          const ScreenVertex* vertices, std::uint32_t count,
                                          std::uint32_t flags) {
    if (device_ == nullptr || vertices == nullptr || count == 0) return;
    // Direct3D 7 takes user memory through a non-const pointer but only reads it.
    device_->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(primitive), fvf,
                           const_cast<ScreenVertex*>(vertices), count, flags);
}

void Win32Platform::device_set_default_colour_key(std::uint32_t rgb) {
    has_default_colour_key_ = true;
    default_colour_key_ = rgb & 0x00FFFFFF;
}

// --- textures -----------------------------------------------------------------

TextureHandle Win32Platform::texture_create(int number, int width, int height, bool alpha) {
    texture_free(number);
    if (ddraw_ == nullptr || width <= 0 || height <= 0) return nullptr;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    desc.dwWidth = static_cast<DWORD>(width);
    desc.dwHeight = static_cast<DWORD>(height);
    if (alpha) {
        desc.dwFlags |= DDSD_PIXELFORMAT;
        desc.ddpfPixelFormat.dwSize = sizeof desc.ddpfPixelFormat;
        desc.ddpfPixelFormat.dwFlags = DDPF_RGB | DDPF_ALPHAPIXELS;
        desc.ddpfPixelFormat.dwRGBBitCount = 32;
        desc.ddpfPixelFormat.dwRBitMask = 0x00FF0000;
        desc.ddpfPixelFormat.dwGBitMask = 0x0000FF00;
        desc.ddpfPixelFormat.dwBBitMask = 0x000000FF;
        desc.ddpfPixelFormat.dwRGBAlphaBitMask = 0xFF000000;
    }
    IDirectDrawSurface7* surface = nullptr;
    if (FAILED(ddraw_->CreateSurface(&desc, &surface, nullptr)) || surface == nullptr)
        return nullptr;

    // Without the alpha option the surface took the display's format; ask
    // it which one, since the pixels are converted into it.
    DDSURFACEDESC2 actual{};
    actual.dwSize = sizeof actual;
    if (FAILED(surface->GetSurfaceDesc(&actual))) {
        surface->Release();
        return nullptr;
    }
    auto* texture =
        new Texture{surface, number, width, height, pixel_format_of(actual.ddpfPixelFormat)};
    if (!alpha && has_default_colour_key_)
        texture_set_colour_key(texture, pack_rgb(default_colour_key_, texture->format));
    textures_[number] = texture;
    return texture;
}

bool Win32Platform::texture_lock(TextureHandle texture, LockedSurface& out) {
    if (texture == nullptr || texture->surface == nullptr) return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(texture->surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return false;
    out.bits = desc.lpSurface;
    out.pitch = static_cast<int>(desc.lPitch);
    out.width = static_cast<int>(desc.dwWidth);
    out.height = static_cast<int>(desc.dwHeight);
    out.format = pixel_format_of(desc.ddpfPixelFormat);
    return true;
}

void Win32Platform::texture_unlock(TextureHandle texture) {
    if (texture != nullptr && texture->surface != nullptr) texture->surface->Unlock(nullptr);
}

void Win32Platform::texture_set_colour_key(TextureHandle texture, std::uint32_t key) {
    if (texture == nullptr || texture->surface == nullptr) return;
    DDCOLORKEY colour_key{key, key};
    texture->surface->SetColorKey(DDCKEY_SRCBLT, &colour_key);
}

void Win32Platform::texture_free(int number) {
    auto found = textures_.find(number);
    if (found == textures_.end()) return;
    Texture* texture = found->second;
    textures_.erase(found);
    // The device must not keep a surface that is about to go.
    if (device_ != nullptr) device_->SetTexture(0, nullptr);
    release(texture->surface);
    delete texture;
}

void Win32Platform::release_all_textures() {
    while (!textures_.empty()) texture_free(textures_.begin()->first);
}

}  // namespace cw
