/*
 * Hands the renderer's states, textures and draws to a Direct3D 7 device, and keeps its own record
 * of the states, the viewport and the texture on stage 0 along the way. A draw of six vertices
 * goes first through draw_keyed, which uses that record and a copy of the texels in memory to have
 * the quad sampled in software; what it declines goes to the device unchanged. Copies are kept by
 * surface and dropped when the texels or the key may change. Textures can be made before create
 * has succeeded, but nothing is drawn until it has.
 */
#include "platform/win32/win32_device.h"

#include <algorithm>
#include <cstddef>

#include "platform/pixel_format.h"

namespace cw {

namespace {

// Takes the pointer by reference and nulls it, so a second call does nothing and a null test
// afterwards tells that the object is gone.
template <typename Interface>
void release(Interface*& object) {
    if (object != nullptr) object->Release();
    object = nullptr;
}

// Remembers every device offered; the last one wins, which on the systems
// of the program's time is the most capable (the hardware devices come
// after the software rasterisers).
HRESULT CALLBACK remember_device(LPSTR, LPSTR, LPD3DDEVICEDESC7 desc, LPVOID context) {
    // The context is the GUID that create passes in; each call overwrites it, and returning
    // D3DENUMRET_OK keeps the enumeration going to the last device.
    if (desc != nullptr) *static_cast<GUID*>(context) = desc->deviceGUID;
    return D3DENUMRET_OK;
}

PixelFormat pixel_format_of(const DDPIXELFORMAT& pf) {
    PixelFormat format{};
    format.bits_per_pixel = static_cast<int>(pf.dwRGBBitCount);
    format.red_mask = pf.dwRBitMask;
    format.green_mask = pf.dwGBitMask;
    format.blue_mask = pf.dwBBitMask;
    // The alpha mask counts only when the flag says so; without it the format is recorded as
    // having no alpha.
    format.alpha_mask = (pf.dwFlags & DDPF_ALPHAPIXELS) != 0 ? pf.dwRGBAlphaBitMask : 0;
    return format;
}

// A locked surface's pixels as 0x00RRGGBB, row by row into `out` (pitch in
// pixels).
void unpack_surface(const DDSURFACEDESC2& desc, std::uint32_t* out, std::ptrdiff_t out_pitch) {
    const PixelFormat format = pixel_format_of(desc.ddpfPixelFormat);
    const ChannelField red = channel_field(format.red_mask);
    const ChannelField green = channel_field(format.green_mask);
    const ChannelField blue = channel_field(format.blue_mask);
    const int bytes = format.bits_per_pixel / 8;
    const int width = static_cast<int>(desc.dwWidth);
    for (int y = 0; y < static_cast<int>(desc.dwHeight); ++y) {
        // Rows are lPitch bytes apart, which may be more than width * bytes, so each row starts
        // from the pitch and not from the end of the one before.
        const auto* row = static_cast<const std::uint8_t*>(desc.lpSurface) +
                          static_cast<std::ptrdiff_t>(y) * desc.lPitch;
        std::uint32_t* to = out + static_cast<std::ptrdiff_t>(y) * out_pitch;
        for (int x = 0; x < width; ++x) {
            std::uint32_t pixel = 0;
            // The lowest byte comes first: in a 16-bit format the bytes 1F F8 make the pixel
            // 0xF81F. Alpha bits, if there are any, are read but not passed on.
            for (int b = 0; b < bytes && b < 4; ++b)
                pixel |= static_cast<std::uint32_t>(row[x * bytes + b]) << (8 * b);
            to[x] = std::uint32_t{unpack_channel(pixel, red)} << 16 |
                    std::uint32_t{unpack_channel(pixel, green)} << 8 | unpack_channel(pixel, blue);
        }
    }
}

std::uint32_t unpack_rgb(std::uint32_t pixel, const PixelFormat& format) {
    return std::uint32_t{unpack_channel(pixel, channel_field(format.red_mask))} << 16 |
           std::uint32_t{unpack_channel(pixel, channel_field(format.green_mask))} << 8 |
           unpack_channel(pixel, channel_field(format.blue_mask));
}

// Doubles from 1, so 300 gives 512, 256 stays 256, and zero or less gives 1. n must not exceed
// 2^30, the largest power of two an int holds.
int power_of_two_at_least(int n) {
    int p = 1;
    while (p < n) p *= 2;
    return p;
}

}  // namespace

// Takes no references of its own on the three interfaces and makes no 3-D device yet; that waits
// for create.
Win32Device::Win32Device(IDirectDraw7* ddraw, IDirect3D7* d3d, IDirectDrawSurface7* back)
    : ddraw_(ddraw), d3d_(d3d), back_(back) {}

Win32Device::~Win32Device() {
    // A device holds a reference to the texture set on a stage, so stage 0 is emptied before the
    // device and the surfaces are released.
    if (device_ != nullptr) device_->SetTexture(0, nullptr);
    release(device_);
    release(picture_texture_);
    while (std::optional<Texture> texture = textures_.remove_first()) release(texture->surface);
}

// --- the 3-D device -------------------------------------------------------------

// The last device Direct3D enumerates (the hardware one where there is
// one), the RGB device when enumeration finds none; its viewport is read once.
bool Win32Device::create() {
    // Calling it again once a device exists keeps that device and its states.
    if (device_ != nullptr) return true;
    if (d3d_ == nullptr || back_ == nullptr) return false;
    GUID device_guid = IID_IDirect3DRGBDevice;
    // GUID_NULL marks that the callback was never given a device, which a successful enumeration
    // alone does not rule out.
    GUID last = GUID_NULL;
    if (SUCCEEDED(d3d_->EnumDevices(&remember_device, &last)) && last != GUID_NULL)
        device_guid = last;
    if (FAILED(d3d_->CreateDevice(device_guid, back_, &device_)) || device_ == nullptr) {
        // With device_ null, exists() stays false and the drawing calls return without doing
        // anything.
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
    // Recorded even while there is no device. draw_keyed reads the colour-key switch from this
    // record, and the software sampling works under it.
    states_.set_render_state(state, value);
    if (device_ != nullptr) device_->SetRenderState(static_cast<D3DRENDERSTATETYPE>(state), value);
}

void Win32Device::set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                          std::uint32_t value) {
    // The record also holds the filters that draw_keyed puts back after it has forced point
    // sampling, so a change that bypasses this method must be undone on the device.
    states_.set_stage_state(stage, state, value);
    if (device_ != nullptr)
        device_->SetTextureStageState(stage, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
}

void Win32Device::set_viewport(const Viewport& viewport) {
    // Kept for the software sampling, which needs the same viewport as the device to find the
    // pixels a quad covers.
    viewport_ = viewport;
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
    // No rectangles, given as a count of 0 and null, means the whole viewport.
    if (device_ != nullptr) device_->Clear(0, nullptr, flags, colour, z, stencil);
}

void Win32Device::set_texture(std::uint32_t stage, TextureHandle texture) {
    if (device_ == nullptr) return;
    // Kept as a handle and looked up again at each keyed draw, so no pointer into the registry
    // outlives texture_free.
    if (stage == 0) bound_ = texture;
    Texture* found = textures_.find(texture);
    // A handle the registry does not know empties the stage.
    device_->SetTexture(stage, found != nullptr ? found->surface : nullptr);
}

void Win32Device::draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                                 const ScreenVertex* vertices, std::uint32_t count,
                                 std::uint32_t flags) {
    if (device_ == nullptr || vertices == nullptr || count == 0) return;
    // draw_keyed returns true only when it has drawn the quad; on false it has drawn nothing and
    // changed no device state, so the plain draw below can follow.
    if (primitive == D3DPT_TRIANGLELIST && fvf == kScreenVertexFvf && count == 6 &&
        draw_keyed(vertices))
        return;
    // Direct3D 7 takes user memory through a non-const pointer but only reads it.
    device_->DrawPrimitive(static_cast<D3DPRIMITIVETYPE>(primitive), fvf,
                           const_cast<ScreenVertex*>(vertices), count, flags);
}

// --- textures -------------------------------------------------------------------

void Win32Device::set_default_colour_key(std::uint32_t rgb) {
    // Applies to textures created from now on without alpha; those already made keep the key they
    // have. The top byte is masked off, leaving 0x00RRGGBB.
    has_default_colour_key_ = true;
    default_colour_key_ = rgb & 0x00FFFFFF;
}

TextureHandle Win32Device::texture_create(int number, int width, int height, bool alpha) {
    // The number's former texture goes first, so a creation that fails leaves the number without a
    // texture.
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
        // The registry does not own the surface yet, so it has to be released here. Once added, it
        // is released by texture_free or the destructor.
        surface->Release();
        return kNoTexture;
    }
    const PixelFormat format = pixel_format_of(actual.ddpfPixelFormat);
    const TextureHandle handle = textures_.add(number, Texture{surface, format, false, 0});
    // The key is packed into the surface's own format, because the surface compares stored pixels
    // and not 0x00RRGGBB values.
    if (!alpha && has_default_colour_key_)
        texture_set_colour_key(handle, pack_rgb(default_colour_key_, format));
    return handle;
}

// On success the caller must call texture_unlock when done; out.bits is valid only until then, and
// out.pitch is in bytes. On failure `out` is untouched and a copy already made stays, since the
// texels have not changed.
bool Win32Device::texture_lock(TextureHandle handle, LockedSurface& out) {
    Texture* texture = textures_.find(handle);
    if (texture == nullptr) return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(texture->surface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr))) return false;
    copies_.erase(texture->surface);  // the texels are about to change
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
    // Low and high ends are equal, so the range is a single colour.
    DDCOLORKEY colour_key{key, key};
    if (FAILED(texture->surface->SetColorKey(DDCKEY_SRCBLT, &colour_key))) return;
    // Recorded only after the surface has accepted the key, so that the record and the surface
    // agree.
    texture->keyed = true;
    texture->key = key;
    // The copy carries the old key along with its texels, so it has to be made anew.
    copies_.erase(texture->surface);
}

// Stage 0 is emptied whichever texture goes, so set_texture has to be called again before the next
// textured draw. A number with no texture is ignored.
void Win32Device::texture_free(int number) {
    std::optional<Texture> texture = textures_.remove(number);
    if (!texture) return;
    // The device must not keep a surface that is about to go.
    if (device_ != nullptr) device_->SetTexture(0, nullptr);
    // Copies are found by surface address, and a later surface may get the same address; a copy
    // left behind would then show the old texels.
    copies_.erase(texture->surface);
    release(texture->surface);
}

// --- keyed textures, filtered ------------------------------------------------------

std::shared_ptr<const SoftwareTexture> Win32Device::texels_of(const Texture& texture) {
    // A cached copy spares locking the surface and unpacking it at each draw.
    if (auto found = copies_.find(texture.surface); found != copies_.end()) return found->second;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(texture.surface->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr)))
        return nullptr;
    std::shared_ptr<SoftwareTexture> copy = SoftwareTexture::create(
        static_cast<int>(desc.dwWidth), static_cast<int>(desc.dwHeight), false);
    if (copy) {
        unpack_surface(desc, copy->texels.data(), copy->width);
        copy->has_colour_key = texture.keyed;
        // The key goes through the same unpacking as the texels, so a texel equal to the key in
        // the surface's format is equal to it in the copy too.
        copy->colour_key = unpack_rgb(texture.key, texture.format);
    }
    texture.surface->Unlock(nullptr);
    // A failed copy is not stored, so the next draw tries again; the null result makes draw_keyed
    // leave the quad to the device.
    if (copy) copies_[texture.surface] = copy;
    return copy;
}

bool Win32Device::back_buffer_size(int& width, int& height) {
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (back_ == nullptr || FAILED(back_->GetSurfaceDesc(&desc))) return false;
    width = static_cast<int>(desc.dwWidth);
    height = static_cast<int>(desc.dwHeight);
    return true;
}

// Reuses the texture while it is large enough in both directions, and otherwise replaces it
// without shrinking either side: after 256 by 256, a picture of 300 by 200 gets 512 by 256. This
// avoids making a new surface as quads of different shapes alternate.
bool Win32Device::make_picture_texture(int width, int height) {
    if (picture_texture_ != nullptr && picture_width_ >= width && picture_height_ >= height)
        return true;
    release(picture_texture_);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.ddsCaps.dwCaps = DDSCAPS_TEXTURE;
    // Powers of two, which every device takes.
    desc.dwWidth = static_cast<DWORD>(power_of_two_at_least(std::max(width, picture_width_)));
    desc.dwHeight = static_cast<DWORD>(power_of_two_at_least(std::max(height, picture_height_)));
    DDSURFACEDESC2 actual{};
    actual.dwSize = sizeof actual;
    if (FAILED(ddraw_->CreateSurface(&desc, &picture_texture_, nullptr)) ||
        picture_texture_ == nullptr || FAILED(picture_texture_->GetSurfaceDesc(&actual))) {
        // Nulling the pointer makes the next call try again, whatever sizes are still recorded.
        release(picture_texture_);
        return false;
    }
    // The sizes are read back from the surface, since picture_quad works out its texture
    // coordinates from them.
    picture_width_ = static_cast<int>(actual.dwWidth);
    picture_height_ = static_cast<int>(actual.dwHeight);
    picture_format_ = pixel_format_of(actual.ddpfPixelFormat);
    return true;
}

bool Win32Device::draw_keyed(const ScreenVertex* vertices) {
    Texture* texture = textures_.find(bound_);
    if (texture == nullptr || !texture->keyed || ddraw_ == nullptr ||
        states_.render_state(D3DRENDERSTATE_COLORKEYENABLE) == 0)
        return false;
    int width = 0, height = 0;
    if (!back_buffer_size(width, height)) return false;
    // Fetched before sample decides, so a quad that turns out to be point-sampled makes the copy
    // as well.
    const std::shared_ptr<const SoftwareTexture> texels = texels_of(*texture);
    if (!texels) return false;
    // Goes straight to the device and past states_, which keeps the renderer's own filters for
    // restore_filters to read.
    auto stage0 = [&](std::uint32_t state, std::uint32_t value) {
        device_->SetTextureStageState(0, static_cast<D3DTEXTURESTAGESTATETYPE>(state), value);
    };
    auto restore_filters = [&] {
        stage0(D3DTSS_MAGFILTER, states_.stage_state(0, D3DTSS_MAGFILTER));
        stage0(D3DTSS_MINFILTER, states_.stage_state(0, D3DTSS_MINFILTER));
    };
    auto draw = [&](const ScreenVertex* quad) {
        stage0(D3DTSS_MAGFILTER, D3DTFG_POINT);
        stage0(D3DTSS_MINFILTER, D3DTFN_POINT);
        device_->DrawPrimitive(::D3DPT_TRIANGLELIST, kScreenVertexFvf,
                               const_cast<ScreenVertex*>(quad), 6, 0);
        restore_filters();
    };
    switch (keyed_filter_.sample(states_, viewport_, width, height, texels, vertices, picture_)) {
        case KeyedQuad::other:
            return false;
        case KeyedQuad::point:
            draw(vertices);
            return true;
        case KeyedQuad::filtered:
            break;
    }
    if (!make_picture_texture(picture_.width, picture_.height)) return false;

    // Packed anew for the picture's format, which may differ from that of the texture, for example
    // when that one was made with alpha.
    const std::uint32_t key = pack_rgb(texels->colour_key, picture_format_);
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(picture_texture_->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_WRITEONLY, nullptr)))
        return false;
    const int bytes = picture_format_.bits_per_pixel / 8;
    // Runs on across rows without a gap, since the picture's arrays hold exactly width * height
    // entries, while the surface's rows are lPitch bytes apart.
    std::size_t i = 0;
    for (int y = 0; y < picture_.height; ++y) {
        auto* row = static_cast<std::uint8_t*>(desc.lpSurface) +
                    static_cast<std::ptrdiff_t>(y) * desc.lPitch;
        for (int x = 0; x < picture_.width; ++x, ++i) {
            // Pixels that are not drawn get the key, so the device's own colour keying leaves them
            // out.
            std::uint32_t pixel = key;
            if (picture_.drawn[i] != 0) {
                // With a key of 0xF81F in a 16-bit format, a drawn texel that packs to 0xF81F is
                // stored as 0xF81E and so still appears.
                pixel = pack_rgb(picture_.texels[i], picture_format_);
                // A filtered colour that happens to be the key is drawn one
                // step of blue away from it, not dropped.
                if (pixel == key) pixel ^= 1;
            }
            for (int b = 0; b < bytes && b < 4; ++b)
                row[x * bytes + b] = static_cast<std::uint8_t>(pixel >> (8 * b));
        }
    }
    picture_texture_->Unlock(nullptr);
    // Set for each picture, because one texture serves quads whose keys may differ.
    DDCOLORKEY colour_key{key, key};
    picture_texture_->SetColorKey(DDCKEY_SRCBLT, &colour_key);

    ScreenVertex quad[6];
    // The texture may be larger than the picture, so its full size goes in to scale the
    // coordinates. The first vertex's colour serves for the whole quad.
    KeyedFilter::picture_quad(picture_, picture_width_, picture_height_, vertices[0].diffuse, quad);
    // Set on the device directly, so bound_ still names the renderer's texture; its surface is put
    // back after the draw.
    device_->SetTexture(0, picture_texture_);
    draw(quad);
    device_->SetTexture(0, texture->surface);
    return true;
}

// --- the back buffer --------------------------------------------------------------

bool Win32Device::read_back(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (back_ == nullptr) return false;
    DDSURFACEDESC2 desc{};
    desc.dwSize = sizeof desc;
    if (FAILED(back_->Lock(nullptr, &desc, DDLOCK_WAIT | DDLOCK_READONLY, nullptr))) return false;
    width = static_cast<int>(desc.dwWidth);
    height = static_cast<int>(desc.dwHeight);
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    unpack_surface(desc, pixels.data(), width);
    back_->Unlock(nullptr);
    return true;
}

}  // namespace cw
