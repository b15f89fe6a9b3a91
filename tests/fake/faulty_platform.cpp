/*
 * Checks the scripted faults before passing on display opens, scene starts, texture creations and
 * locks, asking once per attempt because, scene starts aside, asking also advances the counters.
 */
#include "fake/faulty_platform.h"

namespace cw::test {

bool FaultyPlatform::display_open_windowed(int width, int height) {
    if (faults.display_open_refused(true, width, height)) width = height = 0;
    return inner_.display_open_windowed(width, height);
}

bool FaultyPlatform::display_open_fullscreen(int width, int height, int bits_per_pixel,
                                             const char* title, int vsync_mode, int refresh_rate) {
    // The size is judged before it is zeroed, so fullscreen_mode_refused sees the mode that was
    // asked for.
    if (faults.display_open_refused(false, width, height)) width = height = 0;
    return inner_.display_open_fullscreen(width, height, bits_per_pixel, title, vsync_mode,
                                          refresh_rate);
}

Device* FaultyPlatform::display_device() {
    Device* inner = inner_.display_device();
    if (inner == nullptr) return nullptr;
    // Refreshed on each call, so the wrapper follows the device handed out last; it has no target
    // until the first.
    device_.inner = inner;
    return &device_;
}

bool FaultyPlatform::FaultyDevice::begin_scene() {
    if (owner_.faults.begin_scene_fails) return false;
    return inner->begin_scene();
}

TextureHandle FaultyPlatform::FaultyDevice::texture_create(int number, int width, int height,
                                                           bool alpha) {
    // With texture_create_fails_every at 3, attempts 3, 6 and 9 fail.
    if (owner_.faults.texture_create_refused_now(number)) {
        inner->texture_free(number);
        return kNoTexture;
    }
    return inner->texture_create(number, width, height, alpha);
}

bool FaultyPlatform::FaultyDevice::texture_lock(TextureHandle texture, LockedSurface& out) {
    // A refused lock leaves out untouched.
    if (owner_.faults.texture_lock_refused_now()) return false;
    return inner->texture_lock(texture, out);
}

}  // namespace cw::test
