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
// A large target is drawn by a few threads started with the device, each
// taking bands of rows of every draw (band_pool.h); a pixel's sums do not
// depend on which thread does them, so the frames are the same bytes.
//
// It knows nothing of windows or platforms: software_display.h makes it a
// display's Device, drawing into a back buffer in memory that any backend
// can show.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "platform/platform.h"
#include "platform/soft/band_pool.h"
#include "platform/soft/fixed_function.h"
#include "platform/soft/frame_view.h"
#include "platform/soft/pixel_memory.h"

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
    ~SoftwareDevice();

    // A new target of another size may change the number of threads.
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
    // fill_around on the target with the device's viewport.
    void fill_around(std::uint32_t rgb, std::uint32_t inside);

    // With more than one thread, the clears and rectangles of a scene are
    // recorded and drawn together, band by band, when the scene ends (one
    // hand-over to the threads per frame, not one per draw); finish() draws
    // what is recorded now. Anything that reads or writes the target or a
    // bound texture's texels from outside calls it first (the display device
    // does). With one thread every call draws at once, as it always did.
    void finish();

    // The threads the device draws with; set_threads(0) lets the device
    // decide from the target's size again (band_threads), any other count
    // fixes it. Starting the threads is done here, never while drawing.
    int threads() const { return pool_ ? pool_->threads() : 1; }
    void set_threads(int count);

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
    struct Op;
    struct Scratch;
    Clip clip_rect() const;
    void resolve(Pipeline& pipe) const;
    bool draw_as_rectangle(const Pipeline& pipe, const Clip& clip, const ScreenVertex* v);
    Op& new_op();
    bool deferring() const { return in_scene_ && pool_ != nullptr; }
    void draw_band(Scratch& scratch, int row_begin, int row_end) const;
    void draw_rows(const Op& op, Scratch& scratch, int row_begin, int row_end) const;
    void draw_triangle(const Pipeline& pipe, const Clip& clip, const ScreenVertex& a,
                       const ScreenVertex& b, const ScreenVertex& c);
    void start_threads(int count);

    Framebuffer target_;
    Viewport viewport_{};
    bool in_scene_ = false;
    fixed_function::DeviceStates states_;
    std::shared_ptr<const SoftwareTexture> textures_[fixed_function::kMaxStages];
    Stats stats_;
    int fixed_threads_ = 0;  // 0: the target's size decides

    using AxisTap = fixed_function::AxisTap;
    // Neighbouring columns that point-sample the same texel.
    struct Run {
        std::int32_t texel, length;
    };

    // The scene's operations so far, drawn by finish(); the first op_count_
    // entries are in use.
    std::vector<std::unique_ptr<Op>> ops_;
    std::size_t op_count_ = 0;

    // Each thread's own scratch for the rows it draws, made with the threads.
    std::vector<std::unique_ptr<Scratch>> scratch_;
    std::unique_ptr<BandPool> pool_;
};

}  // namespace cw
