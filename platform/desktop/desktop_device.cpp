// The device calls, handed to the display's engine, and the textures: the
// registry of handles and the memory the core locks and fills.
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/desktop/desktop_platform.h"

namespace cw::desktop {

namespace {

// Forwards device calls to the engine once a device has been created, and keeps the registry of
// textures those calls name. A handle is a registry id cast to a pointer type, so it must never be
// dereferenced; lookup turns it back into a texture. Two maps work together: numbers_ leads from
// the caller's texture number to the current id, and live_ from that id to the texture. Pixels are
// filled between texture_lock and texture_unlock.
TextureHandle handle_of(std::uintptr_t id) { return reinterpret_cast<TextureHandle>(id); }
std::uintptr_t id_of(TextureHandle handle) { return reinterpret_cast<std::uintptr_t>(handle); }

}  // namespace

bool DesktopPlatform::device_exists() { return device_; }

// Fails without an engine, so device_ becomes true only after engine_ was found set; the calls
// below rely on that and test device_ alone.
bool DesktopPlatform::device_create() {
    if (!engine_) return false;
    engine_->create_device();
    device_ = true;
    return true;
}

bool DesktopPlatform::device_begin_scene() { return device_ && engine_->begin_scene(); }

void DesktopPlatform::device_end_scene() {
    if (device_) engine_->end_scene();
}

void DesktopPlatform::device_set_render_state(std::uint32_t state, std::uint32_t value) {
    if (device_) engine_->set_render_state(state, value);
}

void DesktopPlatform::device_set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                                     std::uint32_t value) {
    if (device_) engine_->set_texture_stage_state(stage, state, value);
}

void DesktopPlatform::device_set_viewport(const Viewport& viewport) {
    if (device_) engine_->set_viewport(viewport);
}

void DesktopPlatform::device_clear(std::uint32_t flags, std::uint32_t colour, float,
                                   std::uint32_t) {
    if (device_) engine_->clear(flags, colour);
}

// A null or already freed handle reaches the engine as an empty pointer.
void DesktopPlatform::device_set_texture(std::uint32_t stage, TextureHandle texture) {
    if (device_) engine_->set_texture(stage, lookup(texture));
}

void DesktopPlatform::device_draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                                            const ScreenVertex* vertices, std::uint32_t count,
                                            std::uint32_t) {
    if (device_) engine_->draw(primitive, fvf, vertices, count);
}

void DesktopPlatform::device_set_default_colour_key(std::uint32_t rgb) {
    have_default_key_ = true;
    // Drops the top byte, so 0xFFFF00FF is kept as 0x00FF00FF. Textures that already exist keep
    // their key.
    default_key_ = rgb & 0x00FFFFFFu;
}

// ---------------------------------------------------------------------------
std::shared_ptr<DesktopTexture> DesktopPlatform::lookup(TextureHandle handle) const {
    if (handle == nullptr) return nullptr;
    auto it = live_.find(id_of(handle));
    return it == live_.end() ? nullptr : it->second;
}

TextureHandle DesktopPlatform::texture_create(int number, int width, int height, bool alpha) {
    // The number's previous texture goes first, so it is lost even when the creation below fails.
    texture_free(number);
    std::shared_ptr<SoftwareTexture> surface = SoftwareTexture::create(width, height, alpha);
    if (!surface) return nullptr;
    if (!alpha && have_default_key_) {
        surface->has_colour_key = true;
        surface->colour_key = default_key_;
    }
    auto texture = std::make_shared<DesktopTexture>();
    texture->number = number;
    texture->surface = std::move(surface);
    // Each creation takes a new id, so an old handle for a reused number finds nothing instead of
    // the new texture.
    const std::uintptr_t id = next_texture_id_++;
    live_[id] = std::move(texture);
    numbers_[number] = id;
    return handle_of(id);
}

bool DesktopPlatform::texture_lock(TextureHandle handle, LockedSurface& out) {
    std::shared_ptr<DesktopTexture> texture = lookup(handle);
    if (!texture) return false;
    SoftwareTexture& s = *texture->surface;
    out.bits = s.texels.data();
    // The pitch is in bytes at four per texel: a width of 256 gives 1024.
    out.pitch = s.width * 4;
    out.width = s.width;
    out.height = s.height;
    out.format = s.format();
    return true;
}

void DesktopPlatform::texture_unlock(TextureHandle handle) {
    std::shared_ptr<DesktopTexture> texture = lookup(handle);
    // Marks the texels as changed, once per unlock.
    if (texture) ++texture->version;
}

void DesktopPlatform::texture_set_colour_key(TextureHandle handle, std::uint32_t key) {
    std::shared_ptr<DesktopTexture> texture = lookup(handle);
    if (!texture) return;
    texture->surface->has_colour_key = true;
    texture->surface->colour_key = key;
}

void DesktopPlatform::texture_free(int number) {
    auto it = numbers_.find(number);
    if (it == numbers_.end()) return;
    // Drops only the registry's reference; the texture lives on while another shared pointer holds
    // it. This must precede the next erase, which invalidates the iterator.
    live_.erase(it->second);
    numbers_.erase(it);
    if (engine_) engine_->texture_released();
}

}  // namespace cw::desktop
