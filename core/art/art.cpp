// The art layers: spawning, the half-sine fade, retiring; and the logo fade.
// What Escape and a click do is in art_controls.cpp.
#include "art/art.h"

#include <cmath>
#include <cstdint>

#include "art/art_controls.h"
#include "art/catalogue.h"
#include "platform/splitmix64.h"
#include "render/renderer.h"

namespace cw {

namespace {

// pi as the 32-bit float the fade is computed with.
constexpr float kPi = 3.1415927f;

// The logo fades over the first 8192 ms, one alpha step per 64 ms.
constexpr std::int64_t kLogoFadeMs = 8192;

std::uint64_t rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }

// xoroshiro128**: small, fast and fully specified, so a seeded run gives the
// same picture on every platform and compiler.
std::uint64_t next_random(ArtState& art) {
    std::uint64_t s0 = art.rng_state[0];
    std::uint64_t s1 = art.rng_state[1];
    const std::uint64_t result = rotl(s0 * 5, 7) * 9;
    s1 ^= s0;
    art.rng_state[0] = rotl(s0, 24) ^ s1 ^ (s1 << 16);
    art.rng_state[1] = rotl(s1, 37);
    return result;
}

// Round to nearest, ties to even (the default rounding mode).
std::int32_t nearest(float v) { return static_cast<std::int32_t>(std::nearbyint(v)); }

void retire_current_layer(Program& p, const ArtLayer& layer) {
    p.art.image_in_use[static_cast<std::size_t>(layer.image)] = 0;
    release_image_texture(p, layer.image);
    p.art.layer_list.remove_current();
}

// spawn_layer, handing back the new layer.
ArtLayer& add_layer(Program& p) {
    ArtState& art = p.art;

    ArtLayer& layer = art.layer_list.add();

    // An image no live layer shows; at most five are in use, so this ends quickly.
    std::int32_t image = 0;
    do {
        image = random(p, p.catalogue.last_image_index);
    } while (art.image_in_use[static_cast<std::size_t>(image)] != 0);
    layer.image = image;
    art.image_in_use[static_cast<std::size_t>(image)] = 1;
    p.catalogue.image_table[static_cast<std::size_t>(image)].wanted = 1;

    // A lifetime of its own, so that layers started together do not fade out
    // together; the window starts at its full half width.
    layer.lifetime = art.lifetime_base + random(p, art.lifetime_jitter);
    layer.remaining = layer.lifetime;
    layer.half_width = static_cast<float>(art.window_size);

    // The window's centre, kept so that the whole window lies on the image.
    const float hw = layer.half_width;
    std::int32_t x = nearest(static_cast<float>(random(p, nearest(512.0f - 2.0f * hw))) + hw);
    std::int32_t y = nearest(
        hw * art.height_ratio +
        static_cast<float>(random(p, nearest(508.0f - 2.0f * hw * art.height_ratio))) + 4.0f);

    // Snapped to the 8-unit grid.
    x &= ~7;
    y &= ~7;

    // Nudged just off the grid, so that the window's edges never sit exactly
    // on a texel border where point sampling could go either way.
    layer.centre_x = static_cast<float>(x) + 0.01f;
    layer.centre_y = static_cast<float>(y) + 0.1f;

    // One of the three blends (alpha, additive, colour), and a peak brightness
    // between half and full.
    layer.blend_mode = random(p, 2);
    layer.peak = random(p, 127) + 128;
    return layer;
}

}  // namespace

void seed_random(Program& p, std::uint64_t seed) {
    std::uint64_t x = seed;
    p.art.rng_state[0] = splitmix64(x);
    p.art.rng_state[1] = splitmix64(x);
    // The all-zero state would yield zeros for ever.
    if (p.art.rng_state[0] == 0 && p.art.rng_state[1] == 0) p.art.rng_state[0] = 1;
}

std::int32_t random(Program& p, std::int32_t n) {
    if (n <= 0) return 0;
    // An unseeded generator would be stuck at zero; start it from a fixed seed.
    if (p.art.rng_state[0] == 0 && p.art.rng_state[1] == 0) seed_random(p, 0);
    // Rejection sampling: draws in the top partial block of 2^64 are thrown
    // away so that each of the n + 1 values is equally likely.
    const std::uint64_t range = static_cast<std::uint64_t>(n) + 1;
    const std::uint64_t threshold = (0 - range) % range;  // 2^64 mod range
    for (;;) {
        const std::uint64_t x = next_random(p.art);
        if (x >= threshold) return static_cast<std::int32_t>(x % range);
    }
}

void enter_art(Program& p) {
    ArtState& art = p.art;
    CatalogueState& cat = p.catalogue;

    // Nothing is wanted, nothing is in use, no layers.
    for (std::int32_t i = 0; i <= cat.last_image_index; ++i) {
        if (static_cast<std::size_t>(i) >= cat.image_table.size()) break;
        cat.image_table[static_cast<std::size_t>(i)].wanted = 0;
    }
    art.image_in_use.assign(kImageTableSize, 0);
    art.layer_list.clear();

    // The art's timing (in steps) and the window size (in image units).
    art.spawn_countdown = 0;
    art.spawn_base = 700;
    art.spawn_jitter = 500;
    art.lifetime_base = 2800;
    art.lifetime_jitter = 600;
    art.window_size = 80;
    art.end_zoom = 1.0f;
    art.height_ratio = static_cast<float>(p.display.view_height) / 512.0f;

    // Open with one layer fading out and one at full brightness; the
    // first update step spawns the third.
    add_layer(p).remaining /= 4;
    add_layer(p).remaining /= 2;
}

void spawn_layer(Program& p) { add_layer(p); }

void retire_all_layers(Program& p) {
    p.art.layer_list.rewind();
    while (ArtLayer* layer = p.art.layer_list.next()) retire_current_layer(p, *layer);
}

void update_art(Program& p) {
    ArtState& art = p.art;
    ShellState& sh = p.shell;

    // Each step the picture is cleared to opaque black under the layers.
    p.render.background_colour = 0xFF000000u;

    // The user's two controls (art_controls.h), before the layers move on.
    end_on_escape(p);
    toggle_on_click(p);

    // A new layer when the countdown runs out, then a fresh countdown of a
    // random length so that the layers do not arrive in step.
    if (art.spawn_countdown == 0) {
        art.spawn_countdown = art.spawn_base + random(p, art.spawn_jitter);
        spawn_layer(p);
    } else {
        art.spawn_countdown -= 1;
    }

    // Age, retire and draw the layers.
    const float view_height = static_cast<float>(p.display.view_height);
    art.layer_list.rewind();
    while (ArtLayer* layer = art.layer_list.next()) {
        layer->remaining -= 1;
        if (layer->remaining <= 0) {
            retire_current_layer(p, *layer);
            continue;
        }

        const float phase =
            static_cast<float>(layer->remaining) * kPi / static_cast<float>(layer->lifetime);
        const std::uint32_t b =
            static_cast<std::uint32_t>(nearest(std::sin(phase) * static_cast<float>(layer->peak)));
        const std::uint32_t colour =
            layer->blend_mode == 0 ? (b << 24 | 0x00FFFFFFu) : (0xFF000000u | b << 16 | b << 8 | b);

        const float t = static_cast<float>(layer->lifetime - layer->remaining) /
                        static_cast<float>(layer->lifetime);
        const float f = (art.end_zoom - 1.0f) * t + 1.0f;
        const float w = layer->half_width / f;
        const float h = w * art.height_ratio;

        set_image_draw(p, layer->image, layer->centre_x - w, layer->centre_y - h, 2.0f * w,
                       2.0f * h, 0.0f, 0.0f, 512.0f, view_height, colour, layer->blend_mode);
    }

    // The logo quad, fading out over the first kLogoFadeMs.
    if (sh.elapsed_ms < kLogoFadeMs) {
        const std::int64_t left = kLogoFadeMs - sh.elapsed_ms;
        const std::uint32_t a = static_cast<std::uint32_t>(left / 64);
        queue_quad(p, 0.0f, 0.0f, 320.0f, 320.0f, 0.0f, 0.0f, 512.0f, 512.0f,
                   a << 24 | 0x00FFFFFFu);
    }
}

}  // namespace cw
