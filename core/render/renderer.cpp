#include "render/renderer.h"

#include <cmath>
#include <cstddef>

#include "art/catalogue.h"
#include "shell/display.h"

namespace cw {

namespace {

constexpr float kViewWidth = 512.0f;
constexpr float kSourceUnits = 512.0f;

// nearest(), ties to even, into a pixel count. Degenerate geometry (no
// display size yet, an aspect of zero) yields zero instead of a wrapped value.
std::uint32_t nearest_pixels(float value) {
    if (!(value > 0.0f)) return 0;
    if (value >= 4294967040.0f) return 0xFFFFFF00u;
    return static_cast<std::uint32_t>(std::nearbyint(value));
}

// Vertex memory is allocated once by start-up with z and rhw preset; a
// program set up without it gets the same pools here before anything is
// written into them.
void ensure_pool(std::vector<ScreenVertex>& pool, std::size_t size) {
    if (pool.size() >= size) return;
    pool.resize(size, ScreenVertex{0.0f, 0.0f, 0.5f, 1.0f, 0, 0.0f, 0.0f});
}

void fill_mapped(const RendererState& r, ScreenVertex* first, float sx, float sy, float sw,
                 float sh, float dx, float dy, float dw, float dh, std::uint32_t colour) {
    float x1 = static_cast<float>(r.draw_viewport.dwX) + dx * r.scale_x;
    float y1 = static_cast<float>(r.draw_viewport.dwY) + dy * r.scale_y;
    float x2 = x1 + dw * r.scale_x;
    float y2 = y1 + dh * r.scale_y;
    float tu1 = sx / kSourceUnits;
    float tv1 = sy / kSourceUnits;
    float tu2 = tu1 + sw / kSourceUnits;
    float tv2 = tv1 + sh / kSourceUnits;
    fill_quad_vertices(first, x1, y1, x2, y2, tu1, tv1, tu2, tv2, colour);
}

void set_blend(Device& device, std::uint32_t src, std::uint32_t dst) {
    device.set_render_state(D3DRENDERSTATE_SRCBLEND, src);
    device.set_render_state(D3DRENDERSTATE_DESTBLEND, dst);
}

// The art pass's blend modes; any other value keeps whatever blend the
// device has from the slot before or from the last overlay pass.
void set_art_blend(Device& device, std::int32_t blend_mode) {
    switch (blend_mode) {
        case 0:
            set_blend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
            break;
        case 1:
            set_blend(device, D3DBLEND_ONE, D3DBLEND_ONE);
            break;
        case 2:
            set_blend(device, D3DBLEND_SRCCOLOR, D3DBLEND_INVSRCCOLOR);
            break;
        default:
            break;
    }
}

// The small pool holds six vertices for slots 0 to 63 only; slot 64 has no
// room and is never pending in a running program, so it is never drawn.
bool slot_fits(const RendererState& r, int slot) {
    return static_cast<std::size_t>(slot) * 6 + 6 <= r.vertex_pool_small.size();
}

}  // namespace

void setup_device(Program& p) {
    Device& device = display_device(p);
    device.set_default_colour_key(kTransparentColour);

    static constexpr ImageData kNoImage{nullptr, 0};
    const ImageData* atlas = p.catalogue.atlas_image;
    p.catalogue.atlas_texture =
        create_texture(p, kAtlasTextureNumber, atlas != nullptr ? *atlas : kNoImage, true);

    if (!device.exists()) device.create();
    if (device.begin_scene()) {
        device.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
        set_blend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
        device.set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
        device.end_scene();
    }

    device.begin_scene();
    device.set_texture_stage_state(0, D3DTSS_ADDRESS, D3DTADDRESS_CLAMP);
    device.set_texture_stage_state(1, D3DTSS_COLOROP, D3DTOP_DISABLE);
    device.set_texture_stage_state(1, D3DTSS_ALPHAOP, D3DTOP_DISABLE);
    device.set_render_state(D3DRENDERSTATE_LIGHTING, 0);
    device.set_render_state(D3DRENDERSTATE_AMBIENT, 0xFFFFFFFFu);
    device.set_render_state(D3DRENDERSTATE_CULLMODE, D3DCULL_NONE);
    device.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_LINEAR);
    device.set_texture_stage_state(0, D3DTSS_MINFILTER, D3DTFN_LINEAR);
    device.set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device.set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device.set_texture_stage_state(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    device.set_texture_stage_state(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    device.set_texture_stage_state(0, D3DTSS_ALPHAARG2, D3DTA_DIFFUSE);
    device.set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 1);
    set_blend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    device.end_scene();
}

namespace {

// The picture of shape `ai` on a screen of `width` by `height` pixels whose
// shape counts as `ad`: the whole screen when they agree, else centred with
// bars above and below or at the sides.
void letterbox(RendererState& r, std::int32_t screen_width, std::int32_t screen_height, float ad,
               float ai) {
    const float width = static_cast<float>(screen_width);
    const float height = static_cast<float>(screen_height);
    r.draw_viewport.dwX = 0;
    r.draw_viewport.dwY = 0;
    r.draw_viewport.dwWidth = static_cast<std::uint32_t>(screen_width);
    r.draw_viewport.dwHeight = static_cast<std::uint32_t>(screen_height);
    if (ai == ad) {
        // the picture fills the screen
    } else if (ai > ad) {
        const float t = height * ad / ai;
        const float off = (height - t) / 2.0f;
        r.draw_viewport.dwY = nearest_pixels(off);
        r.draw_viewport.dwHeight = nearest_pixels(height - 2.0f * off);
    } else {
        const float t = width * ai / ad;
        const float off = (width - t) / 2.0f;
        r.draw_viewport.dwX = nearest_pixels(off);
        r.draw_viewport.dwWidth = nearest_pixels(width - 2.0f * off);
    }
    r.scale_x = static_cast<float>(r.draw_viewport.dwWidth) / kViewWidth;
    r.scale_y = static_cast<float>(r.draw_viewport.dwHeight) * ai / kViewWidth;
}

}  // namespace

void compute_viewport(Program& p) {
    RendererState& r = p.render;
    const DisplayState& d = p.display;
    if (p.shell.windowed != 0) {
        // A host's window that keeps the picture's shape is boxed as a screen.
        if (p.host.keep_picture_shape && p.host.window_width > 0 && p.host.window_height > 0) {
            letterbox(r, d.window_width, d.window_height, d.display_aspect, d.internal_aspect);
            return;
        }
        r.draw_viewport.dwX = 0;
        r.draw_viewport.dwY = 0;
        r.draw_viewport.dwWidth = static_cast<std::uint32_t>(d.window_width);
        r.draw_viewport.dwHeight = static_cast<std::uint32_t>(d.window_height);
        // Both scales from the width: a rounded window height must not
        // stretch the picture.
        r.scale_x = static_cast<float>(d.window_width) / kViewWidth;
        r.scale_y = r.scale_x;
        return;
    }
    letterbox(r, d.fullscreen_width, d.fullscreen_height, d.display_aspect, d.internal_aspect);
}

void fill_quad_vertices(ScreenVertex* first, float x1, float y1, float x2, float y2, float tu1,
                        float tv1, float tu2, float tv2, std::uint32_t colour) {
    // z and rhw are preset in the pools and left alone: five stores a vertex.
    auto put = [colour](ScreenVertex& v, float x, float y, float tu, float tv) {
        v.x = x;
        v.y = y;
        v.diffuse = colour;
        v.tu = tu;
        v.tv = tv;
    };
    put(first[0], x1, y1, tu1, tv1);
    put(first[1], x2, y1, tu2, tv1);
    put(first[2], x1, y2, tu1, tv2);
    put(first[3], x2, y1, tu2, tv1);
    put(first[4], x2, y2, tu2, tv2);
    put(first[5], x1, y2, tu1, tv2);
}

void queue_quad(Program& p, float src_x, float src_y, float src_w, float src_h, float dst_x,
                float dst_y, float dst_w, float dst_h, std::uint32_t colour) {
    OrderedList<QuadItem>& list = p.render.quad_list;
    // add() inserts after the cursor; walking to the end first appends.
    list.rewind();
    while (list.next() != nullptr) {
    }
    QuadItem& q = list.add();
    q = QuadItem{src_x, src_y, src_w, src_h, dst_x, dst_y, dst_w, dst_h, colour};
}

void render_frame(Program& p) {
    Platform& platform = *p.platform;
    Device& device = display_device(p);
    RendererState& r = p.render;
    ensure_pool(r.vertex_pool_small, kVertexPoolSmallSize);
    ensure_pool(r.vertex_pool_large, kVertexPoolLargeSize);

    ensure_textures(p);
    platform.display_clear(0);
    compute_viewport(p);

    const int slots = table_size(p);
    for (int slot = 0; slot < slots; ++slot) {
        const ImageSlot& s = p.catalogue.image_table[static_cast<std::size_t>(slot)];
        if (s.draw_pending != 1 || !slot_fits(r, slot)) continue;
        fill_mapped(r, &r.vertex_pool_small[static_cast<std::size_t>(slot) * 6], s.src_x, s.src_y,
                    s.src_w, s.src_h, s.dst_x, s.dst_y, s.dst_w, s.dst_h, s.colour);
    }

    // Quads beyond the large pool's room are dropped rather than written past its end.
    r.overlay_vertex_count = 0;
    const auto overlay_room = static_cast<std::int32_t>(r.vertex_pool_large.size());
    r.quad_list.for_each([&r, overlay_room](const QuadItem& q) {
        if (r.overlay_vertex_count + 6 > overlay_room) return;
        fill_mapped(r, &r.vertex_pool_large[static_cast<std::size_t>(r.overlay_vertex_count)],
                    q.src_x, q.src_y, q.src_w, q.src_h, q.dst_x, q.dst_y, q.dst_w, q.dst_h,
                    q.colour);
        r.overlay_vertex_count += 6;
    });

    device.set_viewport(r.draw_viewport);
    device.clear(D3DCLEAR_TARGET, r.background_colour, 0.0f, 0);
    device.begin_scene();

    // Art pass: colour is texel times vertex colour, alpha the vertex's alone.
    device.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    device.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG2);
    for (int slot = 0; slot < slots; ++slot) {
        ImageSlot& s = p.catalogue.image_table[static_cast<std::size_t>(slot)];
        if (s.draw_pending == 1 && slot_fits(r, slot)) {
            set_art_blend(device, s.blend_mode);
            device.set_texture(0, s.texture);
            device.draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf,
                                  &r.vertex_pool_small[static_cast<std::size_t>(slot) * 6], 6, 0);
        }
        // Draw parameters never carry over into the next frame.
        s.draw_pending = 0;
    }

    // Overlay pass: ordinary alpha blending with the atlas's own alpha.
    device.set_texture_stage_state(0, D3DTSS_MAGFILTER, D3DTFG_POINT);
    device.set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_MODULATE);
    set_blend(device, D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA);
    if (r.overlay_vertex_count > 0) {
        device.set_texture(0, p.catalogue.atlas_texture);
        device.draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf, r.vertex_pool_large.data(),
                              static_cast<std::uint32_t>(r.overlay_vertex_count), 0);
    }

    device.end_scene();
}

}  // namespace cw
