// The software device: the fixed-function subset of a Direct3D 7 device that
// the renderer uses, rasterised on the CPU into a 32-bit framebuffer.
//
// It follows Direct3D 7's conventions exactly, because its frames are the
// reference the other devices are compared with: pre-transformed vertices in
// back-buffer pixels, a pixel (x, y) covered and sampled at its integer
// coordinates, the top-left fill rule, point sampling of texel
// floor(u * width), clamp addressing, colour keys, and blending in 8 bits per
// channel with every product rounded to nearest and the sum saturated.
//
// It knows nothing of windows or platforms: software_display.h makes it a
// display's Device, drawing into a back buffer in memory that any backend
// can show.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/soft/fixed_function.h"
#include "platform/soft/frame_view.h"
#include "platform/soft/pixel_memory.h"
#include "platform/platform.h"

namespace cw {

// A render target: 0x00RRGGBB pixels (the top byte is kept 0), pitch in pixels.
struct Framebuffer {
    std::uint32_t* pixels = nullptr;
    int width = 0;
    int height = 0;
    int pitch = 0;

    FrameView view() const { return FrameView{pixels, width, height, pitch}; }
};

// DirectDraw's colour fill of a whole surface.
void fill_framebuffer(const Framebuffer& target, std::uint32_t rgb);
// The same fill followed by a device clear of `viewport` with `inside`, in
// one pass over the memory.
void fill_around(const Framebuffer& target, std::uint32_t rgb, const Viewport& viewport,
                 std::uint32_t inside);

// A texture surface in memory: 32 bits per texel, X8R8G8B8, or A8R8G8B8 when
// created with alpha. Texels of an X8R8G8B8 surface read as opaque whatever
// their top byte holds. A new surface's texels are undefined until written,
// as a new DirectDraw surface's are.
struct SoftwareTexture {
    int width = 0;
    int height = 0;
    bool alpha = false;
    bool has_colour_key = false;
    std::uint32_t colour_key = 0;  // in the surface's own format
    // Moves on with every unlock, so a device that keeps a copy of the
    // texels (the GL device's upload) knows when they changed.
    std::uint64_t version = 0;
    // width * height, top row first. Not zero-filled: the creator writes
    // every texel before anything draws it, and filling 4 MiB first costs as
    // much again as decoding an art image into it.
    PixelMemory texels;

    PixelFormat format() const;
    // Null when the size is unusable or the memory cannot be had.
    static std::shared_ptr<SoftwareTexture> create(int width, int height, bool alpha);
};

class SoftwareDevice {
public:
    // The device draws into `target` until set_target changes it; the
    // viewport starts as the whole target, the states as Direct3D 7's defaults.
    explicit SoftwareDevice(const Framebuffer& target);

    void set_target(const Framebuffer& target);
    // The same target's memory moved (a flip): the viewport and every state stay.
    void set_target_pixels(std::uint32_t* pixels) { target_.pixels = pixels; }
    const Framebuffer& target() const { return target_; }

    bool begin_scene();  // false when a scene is already open
    bool end_scene();    // false when none is open
    bool in_scene() const { return in_scene_; }

    // States are stored as set, known or not; only the subset below acts.
    void set_render_state(std::uint32_t state, std::uint32_t value);
    std::uint32_t render_state(std::uint32_t state) const;
    void set_texture_stage_state(std::uint32_t stage, std::uint32_t state, std::uint32_t value);
    std::uint32_t texture_stage_state(std::uint32_t stage, std::uint32_t state) const;

    void set_viewport(const Viewport& viewport);
    const Viewport& viewport() const { return viewport_; }

    // D3DCLEAR_TARGET fills the viewport (within the target) with the colour.
    void clear(std::uint32_t flags, std::uint32_t colour);

    // The device keeps the texture alive while it is bound, as SetTexture's
    // reference does; null draws untextured.
    void set_texture(std::uint32_t stage, std::shared_ptr<const SoftwareTexture> texture);
    const SoftwareTexture* texture(std::uint32_t stage) const;

    // Triangle lists of kScreenVertexFvf vertices, inside a scene; false (and
    // nothing drawn) for anything else.
    bool draw_primitive(std::uint32_t primitive, std::uint32_t fvf, const ScreenVertex* vertices,
                        std::uint32_t count);

    // What the rasteriser did, for tests and benchmarks.
    struct Stats {
        std::uint64_t rectangles = 0;  // quads drawn as one rectangle
        std::uint64_t triangles = 0;   // triangles through the general path
        std::uint64_t refused = 0;     // draws refused (no scene, wrong format)
    };
    const Stats& stats() const { return stats_; }

    // Blending and stage set-up resolved from the states, once per draw, and
    // the span terms of recently seen texel values, valid for one quad.
    struct Pipeline;
    struct TermEntry {
        std::uint32_t generation = 0, texel = 0, p = 0, q = 0;
    };

private:
    using Clip = fixed_function::PixelRect;
    Clip clip_rect() const;
    void resolve(Pipeline& pipe) const;
    bool draw_as_rectangle(const Pipeline& pipe, const Clip& clip, const ScreenVertex* v);
    void draw_triangle(const Pipeline& pipe, const Clip& clip, const ScreenVertex& a,
                       const ScreenVertex& b, const ScreenVertex& c);

    Framebuffer target_;
    Viewport viewport_{};
    bool in_scene_ = false;
    fixed_function::DeviceStates states_;
    std::shared_ptr<const SoftwareTexture> textures_[fixed_function::kMaxStages];
    Stats stats_;

    using AxisTap = fixed_function::AxisTap;
    // Neighbouring columns that point-sample the same texel.
    struct Run {
        std::int32_t texel, length;
    };

    // Per-quad scratch, grown as needed and kept, so drawing allocates nothing
    // once the first frames have run.
    std::vector<AxisTap> column_taps_, row_taps_;
    std::vector<Run> runs_;
    std::vector<std::uint32_t> span_p_, span_q_;
    // The stretches of a span that change the destination.
    struct Piece {
        int begin, end;
    };
    std::vector<Piece> pieces_;
    std::vector<std::uint32_t> raw_;  // one texel row's sampled texels, a run each

    static constexpr int kTermCacheBits = 8;  // must match the lookup in the .cpp
    TermEntry term_cache_[1 << kTermCacheBits];
    std::uint32_t term_generation_ = 0;
};

}  // namespace cw
