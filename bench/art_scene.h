// A typical art frame on the headless platform, shared by the benchmarks:
// the built-in art and atlas, a full-screen display or a window of a chosen
// size, five pending image slots in the three blend modes and the logo
// fade's quad, all through the real renderer and the software device.
#pragma once

#include <concepts>
#include <cstdint>
#include <vector>

#include "art/catalogue.h"
#include "platform/headless/headless_platform.h"
#include "render/renderer.h"
#include "shell/program.h"
#include "shell/shell.h"

namespace cw::bench {

// The program's default internal aspect (20:11) and its view height.
inline constexpr float kInternalAspect = 1.8181819f;
inline constexpr float kViewHeight = 282.0f;
// A layer's window: 2 x 80 source units wide, scaled by view_height / 512
// (88.125 units high at the default view height).
inline constexpr float kWindowWidth = 160.0f;

struct SceneLayer {
    int slot;
    float centre_x, centre_y;  // on the 8-unit grid, nudged off it as the art does
    std::uint32_t colour;
    int blend_mode;
};

// Slots in ascending order, as the renderer draws them: keyed and opaque
// images, all three modes, colours from the middle of their fades.
inline constexpr SceneLayer kSceneLayers[] = {
    {4, 200.01f, 136.1f, 0xB4FFFFFFu, 0},   // keyed image, alpha blend
    {11, 96.01f, 304.1f, 0xFF707070u, 1},   // opaque image, added
    {18, 352.01f, 224.1f, 0xFFA0A0A0u, 2},  // colour blend
    {26, 264.01f, 400.1f, 0x90FFFFFFu, 0},  // opaque image, alpha blend
    {33, 416.01f, 80.1f, 0xFF505050u, 1},   // keyed image, added
};
inline constexpr std::uint32_t kLogoColour = 0x80FFFFFFu;

class ArtScene {
public:
    // Opens a full-screen display of width x height at the desktop's own
    // aspect (so a 16:9 display gets bars above and below) and renders the
    // scene once, which creates every texture it uses.
    ArtScene(int width, int height) : platform_(options(width, height)) {
        prepare();
        p.display.internal_aspect = kInternalAspect;
        p.display.view_height = static_cast<std::int32_t>(kViewHeight);
        p.shell.windowed = 0;
        p.display.fullscreen_width = width;
        p.display.fullscreen_height = height;
        p.display.display_aspect = static_cast<float>(width) / static_cast<float>(height);
        platform_.display_open_fullscreen(width, height, 32, "Chromaweave", 0, 0);
        finish();
    }

    // A display that `open` opens instead (a window, say), on a 1920x1080
    // desktop: the program set up as above, the display's geometry and the
    // view height left to it.
    template <std::invocable<Program&> Open>
    explicit ArtScene(Open&& open) : platform_(options(1920, 1080)) {
        prepare();
        open(p);
        finish();
    }

    // One rendered frame: what the art update leaves for it, then render_frame.
    void render() {
        queue();
        render_frame(p);
        p.render.quad_list.clear();  // as the frame loop does after every frame
    }

    // The art update's part of a frame: the five slots' draws and the logo.
    void queue() {
        for (const SceneLayer& l : kSceneLayers) queue_layer(l);
        queue_logo();
    }

    void queue_logo() {
        queue_quad(p, 0.0f, 0.0f, 320.0f, 320.0f, 0.0f, 0.0f, 512.0f, 512.0f, kLogoColour);
    }

    // As the art draws a layer: its window's height and the picture's
    // follow the view height.
    void queue_layer(const SceneLayer& l) {
        const float view_height = static_cast<float>(p.display.view_height);
        const float window_height = kWindowWidth * view_height / 512.0f;
        set_image_draw(p, l.slot, l.centre_x - kWindowWidth / 2, l.centre_y - window_height / 2,
                       kWindowWidth, window_height, 0.0f, 0.0f, 512.0f, view_height, l.colour,
                       l.blend_mode);
    }

    HeadlessPlatform& platform() { return platform_; }
    const SoftwareTexture* slot_texture(int slot) const {
        return platform_.texture(kSlotTextureBase + slot);
    }
    const SoftwareTexture* atlas_texture() const { return platform_.texture(kAtlasTextureNumber); }

private:
    void prepare() {
        create_collections(p);
        for (auto* pool : {&p.render.vertex_pool_small, &p.render.vertex_pool_large})
            for (ScreenVertex& v : *pool) v.z = 0.5f, v.rhw = 1.0f;
        setup_image_catalogue(p);
        p.render.background_colour = 0xFF000000u;
    }

    // With the display open: the device set up and every texture made.
    void finish() {
        setup_device(p);
        for (const SceneLayer& l : kSceneLayers)
            p.catalogue.image_table[static_cast<std::size_t>(l.slot)].wanted = 1;
        render();
    }

    static HeadlessOptions options(int width, int height) {
        HeadlessOptions o;
        o.desktop_width = width;
        o.desktop_height = height;
        o.echo_message_boxes = false;
        return o;
    }

    HeadlessPlatform platform_;

public:
    Program p{&platform_};
};

// The program on a headless display just large enough to have a device,
// with the colour key set as the device set-up sets it: what texture
// creation needs and nothing more.
class TextureMaker {
public:
    TextureMaker() : platform_(quiet()) {
        // Textures belong to a display: a small one makes them.
        platform_.window_open(8, 8, "bench");
        platform_.display_open_windowed(8, 8);
        platform_.display_device()->set_default_colour_key(kTransparentColour);
    }

private:
    static HeadlessOptions quiet() {
        HeadlessOptions o;
        o.echo_message_boxes = false;
        return o;
    }

    HeadlessPlatform platform_;

public:
    Program p{&platform_};
};

// The IDAT payload of a PNG stream, concatenated: what zlib alone inflates.
inline std::vector<std::uint8_t> idat_payload(const ImageData& image) {
    std::vector<std::uint8_t> out;
    std::size_t pos = 8;
    auto be32 = [&](std::size_t at) {
        return std::uint32_t{image.bytes[at]} << 24 | std::uint32_t{image.bytes[at + 1]} << 16 |
               std::uint32_t{image.bytes[at + 2]} << 8 | std::uint32_t{image.bytes[at + 3]};
    };
    while (pos + 12 <= image.size) {
        const std::uint32_t length = be32(pos);
        const bool idat = image.bytes[pos + 4] == 'I' && image.bytes[pos + 5] == 'D' &&
                          image.bytes[pos + 6] == 'A' && image.bytes[pos + 7] == 'T';
        if (pos + 12 + length > image.size) break;
        if (idat) out.insert(out.end(), image.bytes + pos + 8, image.bytes + pos + 8 + length);
        pos += 12 + std::size_t{length};
    }
    return out;
}

}  // namespace cw::bench
