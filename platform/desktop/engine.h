// What draws a display's frames: the OpenGL device when a GL context can be
// had on a GPU, else the software device whose frame is streamed to the
// window (device_choice.h says which). The
// platform owns windows, textures and the event queue; an engine owns the
// back buffer, the device states and whatever its API needs to show a frame.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/soft/software_device.h"
#include "platform/platform.h"

namespace cw::desktop {

// A texture surface as the core sees it: memory it locks and fills, in the
// software device's layout (X8R8G8B8, or A8R8G8B8 with the alpha option),
// which both engines read.
struct DesktopTexture {
    int number = 0;
    std::shared_ptr<SoftwareTexture> surface;
    // Bumped by every unlock; the GL engine uploads again when it changed.
    std::uint64_t version = 0;
};

class Engine {
public:
    virtual ~Engine() = default;

    // A fresh device with Direct3D 7's default states; releasing it drops
    // the states and the bound textures.
    virtual void create_device() = 0;
    virtual void release_device() = 0;

    // The device calls, only while a device exists.
    virtual bool begin_scene() = 0;
    virtual void end_scene() = 0;
    virtual void set_render_state(std::uint32_t state, std::uint32_t value) = 0;
    virtual void set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                         std::uint32_t value) = 0;
    virtual void set_viewport(const Viewport& viewport) = 0;
    virtual void clear(std::uint32_t flags, std::uint32_t colour) = 0;
    virtual void set_texture(std::uint32_t stage, std::shared_ptr<DesktopTexture> texture) = 0;
    virtual void draw(std::uint32_t primitive, std::uint32_t fvf, const ScreenVertex* vertices,
                      std::uint32_t count) = 0;

    // The colour fill of the whole back buffer, device or not.
    virtual void fill(std::uint32_t rgb) = 0;
    // Shows the back buffer.
    virtual void present() = 0;
    // The back buffer as it is now: width * height pixels 0x00RRGGBB, top row first.
    virtual void read_back(std::vector<std::uint32_t>& pixels) = 0;
    // A texture was released: anything cached for it that nothing uses any
    // longer can go.
    virtual void texture_released() = 0;

    virtual const char* name() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
};

}  // namespace cw::desktop
