// The software device on a typical art frame, against two anchors measured
// in the same run:
//   - pixman doing the same composites (nearest-scaled OVER with a solid
//     mask for the alpha layers and the logo, ADD with a solid mask for the
//     additive ones), with the same source windows and scales. pixman has
//     no colour blend (src * src + dst * (1 - src)); that layer is done as
//     an OVER layer there, and the per-layer benchmarks put our own colour
//     layer beside our own alpha layer.
//   - the memory floor: the framebuffer traffic the frame needs, one fill
//     and then a read and a write of every covered pixel per layer, done
//     with memset and memcpy.
// Also the worst frame: the one that creates a new layer's texture, and the
// frame on 1, 2, 4 and 8 of the device's threads (wall time, and the CPU
// time of the whole process).
//
// Everything but the thread scaling draws on one thread, so that CPU time is
// the whole frame's cost beside pixman's one thread.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "bench/art_scene.h"

namespace cw::bench {
namespace {

struct Size {
    int width, height;
};
constexpr Size kSizes[] = {{640, 352}, {1920, 1080}, {3840, 2160}};

// One scene per size, made once: opening the display and decoding the art
// is not what these benchmarks measure.
ArtScene& scene(int width, int height) {
    static std::unique_ptr<ArtScene> scenes[3];
    for (int i = 0; i < 3; ++i)
        if (kSizes[i].width == width && kSizes[i].height == height) {
            if (!scenes[i]) {
                scenes[i] = std::make_unique<ArtScene>(width, height);
                scenes[i]->platform().device()->set_threads(1);
            }
            return *scenes[i];
        }
    static ArtScene other(width, height);
    return other;
}

void set_pixel_counters(benchmark::State& state, int width, int height) {
    state.counters["pixels/s"] = benchmark::Counter(static_cast<double>(width) * height,
                                                    benchmark::Counter::kIsIterationInvariantRate);
}

// ---------------------------------------------------------------------------
// The software device through the real renderer.

void BM_frame_device(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    ArtScene& s = scene(w, h);
    for (auto _ : state) {
        s.render();
        benchmark::DoNotOptimize(s.platform().back_buffer().pixels);
        benchmark::ClobberMemory();
    }
    set_pixel_counters(state, w, h);
}

// The same on the device's threads. range(2): the threads.
void BM_frame_threads(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    ArtScene& s = scene(w, h);
    SoftwareDevice& device = *s.platform().device();
    device.set_threads(static_cast<int>(state.range(2)));
    s.render();  // the threads have started and drawn once
    for (auto _ : state) {
        s.render();
        benchmark::DoNotOptimize(s.platform().back_buffer().pixels);
        benchmark::ClobberMemory();
    }
    state.counters["threads"] = device.threads();
    device.set_threads(1);
    set_pixel_counters(state, w, h);
}

// ---------------------------------------------------------------------------
// The same frame composited by pixman.

// One layer as pixman sees it: a premultiplied source, a solid mask, an
// operator and the destination rectangle with its mapping into the source.
struct PixmanLayer {
    pixman_image_t* source = nullptr;
    pixman_image_t* mask = nullptr;
    pixman_op_t op = PIXMAN_OP_OVER;
    int x0 = 0, y0 = 0, width = 0, height = 0;
};

struct PixmanFrame {
    std::vector<std::uint32_t> framebuffer;
    std::vector<std::vector<std::uint32_t>> sources;
    pixman_image_t* target = nullptr;
    int width = 0, height = 0;
    Viewport viewport{};
    std::vector<PixmanLayer> layers;  // the five slots, then the logo

    PixmanFrame(const PixmanFrame&) = delete;
    PixmanFrame& operator=(const PixmanFrame&) = delete;
    PixmanFrame() = default;
    ~PixmanFrame() {
        for (PixmanLayer& l : layers) {
            pixman_image_unref(l.source);
            pixman_image_unref(l.mask);
        }
        if (target) pixman_image_unref(target);
    }

    void fill(int x, int y, int w, int h) {
        pixman_fill(framebuffer.data(), width, 32, x, y, w, h, 0);
    }

    void composite(const PixmanLayer& l) {
        pixman_image_composite32(l.op, l.source, l.mask, target, l.x0, l.y0, 0, 0, l.x0, l.y0,
                                 l.width, l.height);
    }

    void render() {
        fill(0, 0, width, height);
        fill(static_cast<int>(viewport.dwX), static_cast<int>(viewport.dwY),
             static_cast<int>(viewport.dwWidth), static_cast<int>(viewport.dwHeight));
        for (const PixmanLayer& l : layers) composite(l);
    }
};

pixman_fixed_t fixed(double v) { return static_cast<pixman_fixed_t>(std::lround(v * 65536.0)); }

// A premultiplied copy of a texture: keyed texels become fully transparent,
// the art's other texels opaque, the atlas keeps its alpha.
pixman_image_t* premultiplied_source(const SoftwareTexture& t,
                                     std::vector<std::uint32_t>& storage) {
    storage.resize(t.texels.size());
    for (std::size_t i = 0; i < t.texels.size(); ++i) {
        std::uint32_t texel = t.texels[i];
        if (t.alpha) {
            std::uint32_t a = texel >> 24, out = a << 24;
            for (int c = 0; c < 24; c += 8) out |= (((texel >> c) & 0xFF) * a + 127) / 255 << c;
            storage[i] = out;
        } else if (t.has_colour_key && (texel & 0xFFFFFF) == (t.colour_key & 0xFFFFFF)) {
            storage[i] = 0;
        } else {
            storage[i] = 0xFF000000u | (texel & 0xFFFFFF);
        }
    }
    return pixman_image_create_bits(PIXMAN_a8r8g8b8, t.width, t.height, storage.data(),
                                    t.width * 4);
}

// The mapping of the quad the renderer filled (first vertex and vertex 4,
// the opposite corner), covering pixels the way the device does: integer
// positions from ceil(x1) to ceil(x2) - 1, clipped to the viewport.
PixmanLayer map_layer(pixman_image_t* source, const SoftwareTexture& t, const ScreenVertex* v,
                      const Viewport& vp, std::uint8_t mask_alpha, pixman_op_t op) {
    PixmanLayer l;
    l.source = source;
    l.op = op;
    const double x1 = v[0].x, y1 = v[0].y, x2 = v[4].x, y2 = v[4].y;
    const int vx0 = static_cast<int>(vp.dwX), vy0 = static_cast<int>(vp.dwY);
    const int vx1 = vx0 + static_cast<int>(vp.dwWidth), vy1 = vy0 + static_cast<int>(vp.dwHeight);
    l.x0 = std::clamp(static_cast<int>(std::ceil(x1)), vx0, vx1);
    l.y0 = std::clamp(static_cast<int>(std::ceil(y1)), vy0, vy1);
    l.width = std::clamp(static_cast<int>(std::ceil(x2)), vx0, vx1) - l.x0;
    l.height = std::clamp(static_cast<int>(std::ceil(y2)), vy0, vy1) - l.y0;
    // pixman samples at the pixel centre (x + 0.5); the device at x. Both
    // map destination pixels linearly onto the same texels.
    const double su =
        (static_cast<double>(v[4].tu) - static_cast<double>(v[0].tu)) * t.width / (x2 - x1);
    const double sv =
        (static_cast<double>(v[4].tv) - static_cast<double>(v[0].tv)) * t.height / (y2 - y1);
    const double tu = static_cast<double>(v[0].tu) * t.width - (x1 + 0.5) * su;
    const double tv = static_cast<double>(v[0].tv) * t.height - (y1 + 0.5) * sv;
    pixman_transform_t m;
    pixman_transform_init_identity(&m);
    m.matrix[0][0] = fixed(su);
    m.matrix[0][2] = fixed(tu);
    m.matrix[1][1] = fixed(sv);
    m.matrix[1][2] = fixed(tv);
    pixman_image_set_transform(source, &m);
    pixman_image_set_filter(source, PIXMAN_FILTER_NEAREST, nullptr, 0);
    pixman_image_set_repeat(source,
                            PIXMAN_REPEAT_NONE);  // the windows lie inside: no edge to extend
    pixman_color_t alpha{0, 0, 0, static_cast<std::uint16_t>(mask_alpha * 257)};
    l.mask = pixman_image_create_solid_fill(&alpha);
    return l;
}

// pixman's stand-in for each of the renderer's modes: alpha blend is OVER
// with the vertex alpha as mask; additive is ADD with the vertex grey as
// mask (src * b + dst); the colour blend has no pixman operator and is done
// as OVER with the vertex grey as mask.
pixman_op_t pixman_op(int blend_mode) { return blend_mode == 1 ? PIXMAN_OP_ADD : PIXMAN_OP_OVER; }
std::uint8_t mask_alpha(std::uint32_t colour, int blend_mode) {
    return static_cast<std::uint8_t>(blend_mode == 0 ? colour >> 24 : colour & 0xFF);
}

std::unique_ptr<PixmanFrame> make_pixman_frame(ArtScene& s) {
    // The vertices and viewport of the renderer's last frame of the scene.
    const RendererState& r = s.p.render;
    auto frame = std::make_unique<PixmanFrame>();
    const FrameView back = s.platform().back_buffer();
    frame->width = back.width;
    frame->height = back.height;
    frame->viewport = r.draw_viewport;
    frame->framebuffer.assign(static_cast<std::size_t>(back.width) * back.height, 0);
    frame->target = pixman_image_create_bits(PIXMAN_x8r8g8b8, back.width, back.height,
                                             frame->framebuffer.data(), back.width * 4);
    frame->sources.resize(std::size(kSceneLayers) + 1);
    std::size_t k = 0;
    for (const SceneLayer& l : kSceneLayers) {
        const SoftwareTexture& t = *s.slot_texture(l.slot);
        pixman_image_t* src = premultiplied_source(t, frame->sources[k++]);
        frame->layers.push_back(map_layer(src, t, &r.vertex_pool_small[6 * std::size_t(l.slot)],
                                          r.draw_viewport, mask_alpha(l.colour, l.blend_mode),
                                          pixman_op(l.blend_mode)));
    }
    const SoftwareTexture& atlas = *s.atlas_texture();
    pixman_image_t* src = premultiplied_source(atlas, frame->sources[k]);
    frame->layers.push_back(map_layer(src, atlas, r.vertex_pool_large.data(), r.draw_viewport,
                                      static_cast<std::uint8_t>(kLogoColour >> 24),
                                      PIXMAN_OP_OVER));
    return frame;
}

// Made from the scene's last rendered frame, whose vertices stay in the pools.
PixmanFrame& pixman_frame(int width, int height) {
    static std::unique_ptr<PixmanFrame> frames[3];
    for (int i = 0; i < 3; ++i)
        if (kSizes[i].width == width && kSizes[i].height == height) {
            if (!frames[i]) frames[i] = make_pixman_frame(scene(width, height));
            return *frames[i];
        }
    static std::unique_ptr<PixmanFrame> other = make_pixman_frame(scene(width, height));
    return *other;
}

void BM_frame_pixman(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    PixmanFrame& f = pixman_frame(w, h);
    for (auto _ : state) {
        f.render();
        benchmark::DoNotOptimize(f.framebuffer.data());
        benchmark::ClobberMemory();
    }
    set_pixel_counters(state, w, h);
}

// ---------------------------------------------------------------------------
// The memory floor: fill the whole buffer, then for each layer read and
// write back every pixel it covers (through a row in L1, so the traffic is
// the framebuffer's own).
void BM_frame_memory_floor(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    PixmanFrame& f = pixman_frame(w, h);  // for the layers' rectangles
    std::vector<std::uint32_t> framebuffer(static_cast<std::size_t>(w) * h, 0);
    std::vector<std::uint32_t> row(static_cast<std::size_t>(w));
    for (auto _ : state) {
        std::memset(framebuffer.data(), 0, framebuffer.size() * 4);
        for (const PixmanLayer& l : f.layers) {
            const std::size_t bytes = static_cast<std::size_t>(l.width) * 4;
            for (int y = l.y0; y < l.y0 + l.height; ++y) {
                std::uint32_t* line = framebuffer.data() + static_cast<std::size_t>(y) * w + l.x0;
                std::memcpy(row.data(), line, bytes);
                benchmark::ClobberMemory();
                std::memcpy(line, row.data(), bytes);
            }
        }
        benchmark::DoNotOptimize(framebuffer.data());
        benchmark::ClobberMemory();
    }
    set_pixel_counters(state, w, h);
}

// ---------------------------------------------------------------------------
// One layer at a time at 1920x1080, each over the frame so far: where the
// frame's time goes, and our colour layer beside our alpha layer.
// range(0): the layer (0-4 the slots in order, 5 the logo).

void BM_layer_device(benchmark::State& state) {
    ArtScene& s = scene(1920, 1080);
    const auto layer = static_cast<std::size_t>(state.range(0));
    Program& p = s.p;
    s.render();  // a full frame underneath
    for (auto _ : state) {
        // The draw alone, with the vertices the renderer filled for the
        // scene, over the picture so far (no clear).
        Device& pf = *p.platform->display_device();
        pf.begin_scene();
        if (layer < std::size(kSceneLayers)) {
            const SceneLayer& l = kSceneLayers[layer];
            const ImageSlot& slot = p.catalogue.image_table[static_cast<std::size_t>(l.slot)];
            pf.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
            pf.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
            static constexpr std::uint32_t kSrc[] = {D3DBLEND_SRCALPHA, D3DBLEND_ONE,
                                                     D3DBLEND_SRCCOLOR};
            static constexpr std::uint32_t kDst[] = {D3DBLEND_INVSRCALPHA, D3DBLEND_ONE,
                                                     D3DBLEND_INVSRCCOLOR};
            pf.set_render_state(D3DRENDERSTATE_SRCBLEND, kSrc[l.blend_mode]);
            pf.set_render_state(D3DRENDERSTATE_DESTBLEND, kDst[l.blend_mode]);
            pf.set_texture(0, slot.texture);
            pf.draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf,
                              &p.render.vertex_pool_small[6 * std::size_t(l.slot)], 6, 0);
        } else {
            pf.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
            pf.set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
            pf.set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
            pf.set_texture(0, p.catalogue.atlas_texture);
            pf.draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf,
                              p.render.vertex_pool_large.data(), 6, 0);
        }
        pf.end_scene();
        benchmark::ClobberMemory();
    }
    static const char* const kNames[] = {"alpha (keyed)",  "add (opaque)", "colour",
                                         "alpha (opaque)", "add (keyed)",  "logo"};
    state.SetLabel(kNames[layer]);
}

void BM_layer_pixman(benchmark::State& state) {
    PixmanFrame& f = pixman_frame(1920, 1080);
    const auto layer = static_cast<std::size_t>(state.range(0));
    f.render();
    for (auto _ : state) {
        f.composite(f.layers[layer]);
        benchmark::ClobberMemory();
    }
    static const char* const kNames[] = {"OVER (keyed)",  "ADD (opaque)", "OVER for colour",
                                         "OVER (opaque)", "ADD (keyed)",  "logo OVER"};
    state.SetLabel(kNames[layer]);
}

// ---------------------------------------------------------------------------
// The worst frame: the step on which a new layer's texture is created, the
// new layer being the fifth (the most the art keeps alive) and its image the
// slowest of the 42 to create, so no step of the program costs more. The
// texture is released between frames (outside the timing), as a retired
// layer's would have been, and each frame creates it again.
//
// A layer's fade starts at sin(pi) = 0, so on the frame that creates its
// texture the new layer is drawn with brightness (or alpha) 0. "as the
// program has it" draws it so; "new layer at full strength" gives it the
// fifth layer's colour, an upper bound no running program meets.
int slowest_image_to_create() {
    static const int slot = [] {
        TextureMaker maker;
        Program& p = maker.p;
        double slowest = 0;
        int found = 0;
        for (int image = 0; image < kEmbeddedImageCount - 1; ++image) {
            double times[5];
            for (double& t : times) {
                const auto start = std::chrono::steady_clock::now();
                benchmark::DoNotOptimize(create_texture(p, kSlotTextureBase + image,
                                                        embedded_images()[image + 1], false));
                t = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
                free_texture(p, kSlotTextureBase + image);
            }
            std::sort(std::begin(times), std::end(times));
            if (times[2] > slowest) slowest = times[2], found = image;
        }
        return found;
    }();
    return slot;
}

void BM_worst_frame(benchmark::State& state) {
    const int w = static_cast<int>(state.range(0)), h = static_cast<int>(state.range(1));
    const bool as_spawned = state.range(2) != 0;
    ArtScene& s = scene(w, h);
    const SceneLayer& fifth = kSceneLayers[std::size(kSceneLayers) - 1];
    SceneLayer fresh = fifth;
    fresh.slot = slowest_image_to_create();
    if (as_spawned) fresh.colour = fifth.blend_mode == 0 ? 0x00FFFFFFu : 0xFF000000u;
    ImageSlot& image = s.p.catalogue.image_table[static_cast<std::size_t>(fresh.slot)];
    for (auto _ : state) {
        state.PauseTiming();
        free_texture(s.p, kSlotTextureBase + fresh.slot);
        image.texture = kNoTexture;
        image.wanted = 1;
        image.loaded = 0;  // wanted and not yet made: the frame creates it
        state.ResumeTiming();
        for (std::size_t i = 0; i + 1 < std::size(kSceneLayers); ++i)
            s.queue_layer(kSceneLayers[i]);
        s.queue_layer(fresh);
        s.queue_logo();
        render_frame(s.p);
        s.p.render.quad_list.clear();
        benchmark::ClobberMemory();
    }
    state.counters["image"] = fresh.slot;
    state.SetLabel(as_spawned ? "as the program has it" : "new layer at full strength");
}

void frame_sizes(benchmark::internal::Benchmark* b) {
    for (const Size& s : kSizes) b->Args({s.width, s.height});
    b->ArgNames({"w", "h"});
}

BENCHMARK(BM_frame_device)->Apply(frame_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_threads)
    ->ArgsProduct({{1920}, {1080}, {1, 2, 4, 8}})
    ->ArgsProduct({{3840}, {2160}, {1, 2, 4, 8}})
    ->ArgNames({"w", "h", "threads"})
    ->UseRealTime()
    ->MeasureProcessCPUTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_pixman)->Apply(frame_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_frame_memory_floor)->Apply(frame_sizes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_layer_device)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_layer_pixman)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_worst_frame)
    ->Args({1920, 1080, 1})
    ->Args({1920, 1080, 0})
    ->ArgNames({"w", "h", "spawned"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace cw::bench

BENCHMARK_MAIN();
