/*
 * Owns software textures through a registry of shared pointers and hands them out by handle or by
 * number. Pixels are filled by lock, writing through the raw pointer, then unlock, which advances
 * the version. Every successful create and every release is counted.
 */
#include "platform/soft/memory_textures.h"

#include <utility>

namespace cw {

void MemoryTextures::set_default_colour_key(std::uint32_t rgb) {
    have_default_key_ = true;
    default_key_ = rgb & 0x00FFFFFFu;
}

TextureHandle MemoryTextures::create(int number, int width, int height, bool alpha) {
    // The old surface goes before the new one is allocated, so its block can be reused if nothing
    // else holds it; if creation then fails, the number stays empty.
    free(number);
    std::shared_ptr<SoftwareTexture> texture = SoftwareTexture::create(width, height, alpha);
    if (!texture) return kNoTexture;
    // X8R8G8B8 holds the key as it is; the top byte reads as opaque.
    if (!alpha && have_default_key_) {
        texture->has_colour_key = true;
        texture->colour_key = default_key_;
    }
    ++created_;
    return registry_.add(number, std::move(texture));
}

std::shared_ptr<SoftwareTexture> MemoryTextures::find(TextureHandle handle) {
    std::shared_ptr<SoftwareTexture>* texture = registry_.find(handle);
    // The caller gets a share of the ownership, whereas at() lends a bare pointer that lasts only
    // as long as some owner does.
    return texture != nullptr ? *texture : nullptr;
}

const SoftwareTexture* MemoryTextures::at(int number) const {
    const std::shared_ptr<SoftwareTexture>* texture = registry_.at(number);
    return texture != nullptr ? texture->get() : nullptr;
}

bool MemoryTextures::lock(TextureHandle handle, LockedSurface& out) {
    std::shared_ptr<SoftwareTexture>* found = registry_.find(handle);
    if (found == nullptr) return false;
    SoftwareTexture& texture = **found;
    out.bits = texture.texels.data();
    // Pitch is in bytes, four per texel: a width of 256 gives 1024.
    out.pitch = texture.width * 4;
    out.width = texture.width;
    out.height = texture.height;
    out.format = texture.format();
    return true;
}

void MemoryTextures::unlock(TextureHandle handle) {
    std::shared_ptr<SoftwareTexture>* texture = registry_.find(handle);
    if (texture != nullptr) ++(*texture)->version;
}

void MemoryTextures::set_colour_key(TextureHandle handle, std::uint32_t key) {
    std::shared_ptr<SoftwareTexture>* texture = registry_.find(handle);
    if (texture == nullptr) return;
    (*texture)->has_colour_key = true;
    (*texture)->colour_key = key;
}

bool MemoryTextures::free(int number) {
    // A device that still has the texture bound keeps it alive until it
    // lets go, as SetTexture's reference does.
    if (!registry_.remove(number)) return false;
    ++freed_;
    return true;
}

void MemoryTextures::clear() {
    while (registry_.remove_first()) ++freed_;
}

}  // namespace cw
