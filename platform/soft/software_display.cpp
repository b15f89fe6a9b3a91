/*
 * Passes Device calls on to a software rasteriser once create() has made one; until then the
 * drawing and state calls do nothing. Two kinds of work are put off: a whole-buffer fill held in
 * pending_fill_, and the scene the rasteriser has recorded. Both must reach memory in the order
 * they were asked for, so a draw, a clear and a read-back settle the waiting fill, and moving the
 * buffer or creating, locking, re-keying or freeing a texture finishes the recorded scene first.
 */
#include "platform/soft/software_display.h"

#include <cstddef>
#include <new>

namespace cw {

void SoftwareDisplayDevice::set_back_pixels(std::uint32_t* pixels) {
    finish_drawing();
    back_.pixels = pixels;
    if (device_) device_->set_target_pixels(pixels);
}

// The optional, not the colour, marks a waiting fill, so fill(0) still paints black. A second fill
// before any write replaces the first.
void SoftwareDisplayDevice::fill(std::uint32_t rgb) { pending_fill_ = rgb & 0x00FFFFFFu; }

void SoftwareDisplayDevice::finish_drawing() {
    if (device_) device_->finish();
}

void SoftwareDisplayDevice::flush() {
    if (!pending_fill_) return;
    // A draw flushes before it is recorded, so anything still recorded here is older than the fill
    // and must land first, or it would cover the new colour.
    finish_drawing();
    fill_framebuffer(back_, *pending_fill_);
    pending_fill_.reset();
}

bool SoftwareDisplayDevice::create() {
    if (device_) return true;
    if (back_.pixels == nullptr) return false;
    device_.reset(new (std::nothrow) SoftwareDevice(back_));
    return device_ != nullptr;
}

bool SoftwareDisplayDevice::begin_scene() { return device_ && device_->begin_scene(); }

void SoftwareDisplayDevice::end_scene() {
    if (device_) device_->end_scene();
}

void SoftwareDisplayDevice::set_render_state(std::uint32_t state, std::uint32_t value) {
    if (device_) device_->set_render_state(state, value);
}

void SoftwareDisplayDevice::set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                                    std::uint32_t value) {
    if (device_) device_->set_texture_stage_state(stage, state, value);
}

void SoftwareDisplayDevice::set_viewport(const Viewport& viewport) {
    if (device_) device_->set_viewport(viewport);
}

void SoftwareDisplayDevice::clear(std::uint32_t flags, std::uint32_t colour, float, std::uint32_t) {
    if (!device_) return;
    // Only a clear that writes colour can be merged with the waiting fill; the reset then keeps a
    // later flush from painting over the result.
    if (pending_fill_ && (flags & D3DCLEAR_TARGET) != 0) {
        device_->fill_around(*pending_fill_, colour);
        pending_fill_.reset();
        return;
    }
    flush();
    device_->clear(flags, colour);
}

void SoftwareDisplayDevice::set_texture(std::uint32_t stage, TextureHandle texture) {
    if (device_) device_->set_texture(stage, textures_.find(texture));
}

void SoftwareDisplayDevice::draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                                           const ScreenVertex* vertices, std::uint32_t count,
                                           std::uint32_t) {
    if (!device_) return;
    flush();
    device_->draw_primitive(primitive, fvf, vertices, count);
}

void SoftwareDisplayDevice::set_default_colour_key(std::uint32_t rgb) {
    textures_.set_default_colour_key(rgb);
}

TextureHandle SoftwareDisplayDevice::texture_create(int number, int width, int height, bool alpha) {
    finish_drawing();
    return textures_.create(number, width, height, alpha);
}

bool SoftwareDisplayDevice::texture_lock(TextureHandle texture, LockedSurface& out) {
    // Draws already recorded must see the old texels, so they run before the caller gets memory to
    // write.
    finish_drawing();
    return textures_.lock(texture, out);
}

void SoftwareDisplayDevice::texture_unlock(TextureHandle texture) { textures_.unlock(texture); }

void SoftwareDisplayDevice::texture_set_colour_key(TextureHandle texture, std::uint32_t key) {
    finish_drawing();
    textures_.set_colour_key(texture, key);
}

void SoftwareDisplayDevice::texture_free(int number) {
    finish_drawing();
    textures_.free(number);
}

bool SoftwareDisplayDevice::read_back(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    if (back_.pixels == nullptr) return false;
    finish_drawing();
    flush();
    width = back_.width;
    height = back_.height;
    pixels.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    for (int y = 0; y < height; ++y) {
        // Pitch counts pixels, not bytes, and the output rows are packed: with width 640 and pitch
        // 1024, row 2 is read from 2048 and written to 1280.
        const std::uint32_t* row = back_.pixels + static_cast<std::ptrdiff_t>(y) * back_.pitch;
        std::uint32_t* out = pixels.data() + static_cast<std::ptrdiff_t>(y) * width;
        for (int x = 0; x < width; ++x) out[x] = row[x] & 0x00FFFFFFu;
    }
    return true;
}

}  // namespace cw
