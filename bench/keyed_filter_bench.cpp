// What the win32 device's keyed filtering costs (platform/win32/
// keyed_filter.*): where a colour-keyed art layer is shrunk, so that the
// renderer's linear minification applies, KeyedFilter::sample has the
// software device draw the layer's quad into a picture of its pixels, and
// only that picture goes to Direct3D. Measured per layer, at the small
// window sizes where that happens: the program's own windows 152, 200, 256
// and 320 pixels wide (20:11) and the screen saver's preview (152x112, the
// picture in the window's shape). The layer is the scene's first, a keyed
// art image of 1024x1024 texels drawn with alpha blending, its quad and
// viewport as the renderer fills them for that window, the states as the
// device holds them in the art pass. Against two anchors measured in the
// same run:
//   - the software device drawing the same quad over the frame on a back
//     buffer of the same size: what the software renderer pays for those
//     pixels;
//   - the whole art frame at that size on the software device (five slots
//     in the three modes and the logo, one thread).
// Direct3D's own draw of the picture, and its copy into the picture
// texture, are not here: they need the device.
#include <benchmark/benchmark.h>

#include <cstring>
#include <iterator>
#include <memory>

#include "bench/art_scene.h"
#include "config/settings_table.h"
#include "platform/win32/keyed_filter.h"
#include "shell/display.h"
#include "shell/host.h"

namespace cw::bench {
namespace {

// The program's own window `width` wide, its height following from the
// picture's 20:11, or with `hosted` a window of width x height that a host
// gives (the screen saver's preview), whose shape the picture takes.
struct Window {
    int width, height;
    bool hosted;
};

constexpr Window kWindows[] = {
    {152, 84, false}, {152, 112, true}, {200, 110, false}, {256, 141, false}, {320, 176, false},
};

// The scene's layer of a keyed image drawn with alpha blending.
constexpr const SceneLayer& kLayer = kSceneLayers[0];

const Window& window_of(const benchmark::State& state) {
    for (const Window& w : kWindows)
        if (w.width == state.range(0) && w.height == state.range(1)) return w;
    return kWindows[0];
}

// One scene per window, made once: opening it and decoding the art is not
// what is measured. The software device draws on one thread.
ArtScene& scene(const Window& window) {
    static std::unique_ptr<ArtScene> scenes[std::size(kWindows)];
    const auto i = static_cast<std::size_t>(&window - kWindows);
    if (!scenes[i]) {
        // Opened by the shell as the program opens it.
        scenes[i] = std::make_unique<ArtScene>([&window](Program& p) {
            p.display.internal_aspect_mode = kPictureAspectCode;
            p.shell.windowed = 1;
            p.display.window_width = window.width;
            if (window.hosted) p.host = hosted_window(window.width, window.height);
            open_display(p);
        });
        scenes[i]->platform().device()->set_threads(1);
    }
    return *scenes[i];
}

const ScreenVertex* layer_quad(ArtScene& s) {
    return &s.p.render.vertex_pool_small[6 * static_cast<std::size_t>(kLayer.slot)];
}

// The device's states when the art pass draws the layer: setup_device's,
// then the art pass's point magnification, the vertex's alpha and the
// layer's blend.
fixed_function::DeviceStates art_pass_states() {
    fixed_function::DeviceStates s;
    s.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    s.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
    s.set_render_state(D3DRENDERSTATE_LIGHTING, 0);
    s.set_render_state(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFFu);
    s.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    s.set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
    s.set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
    s.set_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    s.set_stage_state(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    s.set_stage_state(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    s.set_stage_state(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    s.set_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    s.set_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    s.set_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    s.set_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    s.set_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    s.set_stage_state(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    s.set_stage_state(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    return s;
}

// The texels as the win32 device hands them over: its own copy of the
// texture, keyed as the texture is.
std::shared_ptr<const SoftwareTexture> texel_copy(const SoftwareTexture& t) {
    std::shared_ptr<SoftwareTexture> copy = SoftwareTexture::create(t.width, t.height, false);
    std::memcpy(copy->texels.data(), t.texels.data(), t.texels.size() * sizeof(std::uint32_t));
    copy->has_colour_key = t.has_colour_key;
    copy->colour_key = t.colour_key;
    return copy;
}

const char* outcome(KeyedQuad q) {
    switch (q) {
        case KeyedQuad::filtered:
            return "filtered";
        case KeyedQuad::point:
            return "point-sampled";
        case KeyedQuad::other:
            break;
    }
    return "not taken";
}

void set_counters(benchmark::State& state, ArtScene& s) {
    const Viewport& vp = s.p.render.draw_viewport;
    state.counters["view_height"] = s.p.display.view_height;
    state.counters["viewport_h"] = vp.dwHeight;
}

// ---------------------------------------------------------------------------

void BM_keyed_filter_sample(benchmark::State& state) {
    ArtScene& s = scene(window_of(state));
    const FrameView target = s.platform().back_buffer();
    const std::shared_ptr<const SoftwareTexture> texture =
        texel_copy(*s.slot_texture(kLayer.slot));
    const fixed_function::DeviceStates states = art_pass_states();
    const Viewport viewport = s.p.render.draw_viewport;
    const ScreenVertex* quad = layer_quad(s);
    KeyedFilter filter;
    KeyedQuadPicture picture;
    // The first call sizes the filter's target, once per back buffer.
    const KeyedQuad taken =
        filter.sample(states, viewport, target.width, target.height, texture, quad, picture);
    for (auto _ : state) {
        benchmark::DoNotOptimize(
            filter.sample(states, viewport, target.width, target.height, texture, quad, picture));
        benchmark::DoNotOptimize(picture.texels.data());
        benchmark::ClobberMemory();
    }
    set_counters(state, s);
    state.counters["picture_px"] = picture.width * picture.height;
    state.SetLabel(outcome(taken));
}

// The same quad drawn by the software device itself, over the frame so far.
void BM_keyed_layer_device(benchmark::State& state) {
    ArtScene& s = scene(window_of(state));
    s.render();
    Device& device = *s.p.platform->display_device();
    const ImageSlot& slot = s.p.catalogue.image_table[static_cast<std::size_t>(kLayer.slot)];
    for (auto _ : state) {
        device.begin_scene();
        device.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
        device.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
        device.set_render_state(D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA);
        device.set_render_state(D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA);
        device.set_texture(0, slot.texture);
        device.draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf, layer_quad(s), 6, 0);
        device.end_scene();
        benchmark::DoNotOptimize(s.platform().back_buffer().pixels);
        benchmark::ClobberMemory();
    }
    set_counters(state, s);
}

// How many of the frame's five image layers the win32 device would filter
// itself: at one texel a pixel the decision rests on the rounding of a
// layer's texture coordinates, so a 320-pixel window filters some layers.
int filtered_layers(ArtScene& s) {
    const FrameView target = s.platform().back_buffer();
    const fixed_function::DeviceStates states = art_pass_states();
    KeyedFilter filter;
    KeyedQuadPicture picture;
    int filtered = 0;
    for (const SceneLayer& l : kSceneLayers) {
        const ScreenVertex* quad =
            &s.p.render.vertex_pool_small[6 * static_cast<std::size_t>(l.slot)];
        filtered += filter.sample(states, s.p.render.draw_viewport, target.width, target.height,
                                  texel_copy(*s.slot_texture(l.slot)), quad,
                                  picture) == KeyedQuad::filtered;
    }
    return filtered;
}

// The whole art frame at the window's size.
void BM_keyed_frame_device(benchmark::State& state) {
    ArtScene& s = scene(window_of(state));
    state.counters["filtered_layers"] = filtered_layers(s);
    for (auto _ : state) {
        s.render();
        benchmark::DoNotOptimize(s.platform().back_buffer().pixels);
        benchmark::ClobberMemory();
    }
    set_counters(state, s);
}

void windows(benchmark::internal::Benchmark* b) {
    for (const Window& w : kWindows) b->Args({w.width, w.height});
    b->ArgNames({"w", "h"});
}

BENCHMARK(BM_keyed_filter_sample)->Apply(windows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_keyed_layer_device)->Apply(windows)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_keyed_frame_device)->Apply(windows)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace cw::bench

BENCHMARK_MAIN();
