#include "platform/win32/win32_device.h"

#include <cstddef>

#include "platform/pixel_format.h"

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

}  // namespace

Win32Device::Win32Device(IDirectDraw7* ddraw, IDirect3D7* d3d, IDirectDrawSurface7* back)
    : ddraw_(ddraw), d3d_(d3d), back_(back) {}

Win32Device::~Win32Device() {
    if (device_ != nullptr) device_->SetTexture(0, nullptr);
    release(device_);
    while (std::optional<Texture> texture = textures_.remove_first()) release(texture->surface);
}

// --- the 3-D device -------------------------------------------------------------

// The last device Direct3D enumerates (the hardware one where there is
// one), the RGB device when enumeration finds none; its viewport is read once.
bool Win32Device::create() {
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

bool Win32Device::begin_scene() { return device_ != nullptr && SUCCEEDED(device_->BeginScene()); }

void Win32Device::end_scene() {
    if (device_ != nullptr) device_->EndScene();
}

void Win32Device::set_render_state(std::uint32_t state, std::uint32_t value) {
    if (device_ != nullptr) device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
}

void Win32Device::set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                          std::uint32_t value) {
    if (device_ != nullptr)
        device_->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
}

void Win32Device::set_viewport(const Viewport& viewport) {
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

void Win32Device::clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) {
    if (device_ != nullptr) device_->Clear(0, nullptr, flags, colour, z, stencil);
}

void Win32Device::set_texture(std::uint32_t stage, TextureHandle texture) {
    if (device_ == nullptr) return;
    Texture* found = textures_.find(texture);
    device_->SetTexture(stage, found != nullptr ? found->surface : nullptr);
}

void Win32Device::draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                                 const ScreenVertex* vertices, std::uint32_t count,
                                 std::uint32_t flags) {
    if (device_ == nullptr || vertices == nullptr || count == 0) return;
    // Direct3D 7 takes user memory through a non-const pointer but only reads it.
    device_->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(primitive), fvf,
                           const_cast<ScreenVertex*>(vertices), count, flags);
}

// --- textures -------------------------------------------------------------------

void Win32Device::set_default_colour_key(std::uint32_t rgb) {
    has_default_colour_key_ = true;
    default_colour_key_ = rgb & 0x00FFFFFF;
}

TextureHandle Win32Device::texture_create(int number, int width, int height, bool alpha) {
    texture_free(number);
    if (ddraw_ == nullptr || width <= 0 || height <= 0) return kNoTexture;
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
        return kNoTexture;

    // Without the alpha option the surface took the display's format; ask
    // it which one, since the pixels are converted into it.
    DDSURFACEDESC2 actual{};
    actual.dwSize = sizeof actual;
    if (FAILED(surface->GetSurfaceDesc(&actual))) {
        surface->Release();
        return kNoTexture;
    }
    const PixelFormat format = pixel_format_of(actual.ddpfPixelFormat);
    const TextureHandle handle = textures_.add(number, Texture{surface, format});
    if (!alpha && has_default_colour_key_)
        texture_set_colour_key(handle, pack_rgb(default_colour_key_, format));
    return handle;
}

bool Win32Device::texture_lock(TextureHandle handle, LockedSurface& out) {
    Texture* texture = textures_.find(handle);
    if (texture == nullptr) return false;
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

void Win32Device::texture_unlock(TextureHandle handle) {
    Texture* texture = textures_.find(handle);
    if (texture != nullptr) texture->surface->Unlock(nullptr);
}

void Win32Device::texture_set_colour_key(TextureHandle handle, std::uint32_t key) {
    Texture* texture = textures_.find(handle);
    if (texture == nullptr) return;
    DDCOLORKEY colour_key{key, key};
    texture->surface->SetColorKey(DDCKEY_SRCBLT, &colour_key);
}

void Win32Device::texture_free(int number) {
    std::optional<Texture> texture = textures_.remove(number);
    if (!texture) return;
    // The device must not keep a surface that is about to go.
    if (device_ != nullptr) device_->SetTexture(0, nullptr);
    release(texture->surface);
}

// --- the back buffer --------------------------------------------------------------

bool Win32Device::read_back(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (back_ == nullptr) return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(back_->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) return false;
    width = static_cast<int>(desc.dwWidth);
    height = static_cast<int>(desc.dwHeight);
    const PixelFormat format = pixel_format_of(desc.ddpfPixelFormat);
    const ChannelField red = channel_field(format.red_mask);
    const ChannelField green = channel_field(format.green_mask);
    const ChannelField blue = channel_field(format.blue_mask);
    const int bytes = format.bits_per_pixel / 8;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        const auto* row = static_cast<const std::uint8_t*>(desc.lpSurface) +
                          static_cast<std::ptrdiff_t>(y) * desc.lPitch;
        std::uint32_t* out = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            for (int b = 0; b < bytes && b < 4; ++b)
                pixel |= static_cast<std::uint32_t>(row[x * bytes + b]) << (8 * b);
            out[x] = std::uint32_t{unpack_channel(pixel, red)} << 16 |
                     std::uint32_t{unpack_channel(pixel, green)} << 8 | unpack_channel(pixel, blue);
        }
    }
    back_->Unlock(nullptr);
    return true;
}

}  // namespace cw
