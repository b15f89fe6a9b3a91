// Texture surfaces in memory, in the software device's layout (X8R8G8B8, or
// A8R8G8B8 with the alpha option), registered by number: the texture half of
// every device whose textures are memory that the core locks and fills. The
// software device draws from them directly; the GL device uploads them.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/device.h"
#include "platform/soft/software_device.h"
#include "platform/texture_registry.h"

namespace cw {

class MemoryTextures {
public:
    // The key given to textures created from now on without the alpha option.
    void set_default_colour_key(std::uint32_t rgb);
    // Releases what is registered under `number` first; the zero handle
    // when the size is unusable or the memory cannot be had.
    TextureHandle create(int number, int width, int height, bool alpha);
    bool lock(TextureHandle handle, LockedSurface& out);
    // The surface's version moves on: its texels may have changed.
    void unlock(TextureHandle handle);
    void set_colour_key(TextureHandle handle, std::uint32_t key);
    // True when there was a texture under `number` to release.
    bool free(int number);
    // Releases every texture, as closing the display does.
    void clear();

    // The texture a handle names; null for none or a stale handle.
    std::shared_ptr<SoftwareTexture> find(TextureHandle handle);
    const SoftwareTexture* at(int number) const;

    int alive() const { return static_cast<int>(registry_.size()); }
    int created() const { return created_; }
    int freed() const { return freed_; }
    // Uses of a handle after its texture was released: what a double release
    // would have done on a real device. Stays 0 in a sound program.
    int stale_handle_uses() const { return registry_.stale_uses(); }

private:
    TextureRegistry<std::shared_ptr<SoftwareTexture>> registry_;
    bool have_default_key_ = false;
    std::uint32_t default_key_ = 0;
    int created_ = 0, freed_ = 0;
};

}  // namespace cw
