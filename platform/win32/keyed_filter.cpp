/*
 * Renders a colour-keyed, linearly filtered rectangle on its own into a private software target,
 * and hands back its colours with a mask of the pixels the key left alone. sample() first rules
 * out quads that don't qualify, then sets up the device, has draw() render the quad and reads the
 * result back. picture_quad() builds the vertices that put such a picture, once it is in a
 * texture, on the same screen pixels. The device, its pixel buffer and the tap tables are kept
 * between calls, so one call overwrites what the last one left there.
 */
#include "platform/win32/keyed_filter.h"

#include <cstddef>

namespace cw {

namespace {

using fixed_function::PixelRect;

}  // namespace

KeyedFilter::KeyedFilter() = default;
KeyedFilter::~KeyedFilter() = default;

// Only `rect` is filled first, so pixels outside it may still hold an earlier quad; callers may
// read inside it alone. `pixels` must be laid out as width_ by height_, and the device must
// already have its states, viewport and texture. The six vertices make two triangles.
void KeyedFilter::draw(const ScreenVertex* v, std::uint32_t* pixels, std::uint32_t fill,
                       const PixelRect& rect) {
    for (int y = rect.y0; y < rect.y1; ++y) {
        std::uint32_t* row = pixels + static_cast<std::ptrdiff_t>(y) * width_;
        for (int x = rect.x0; x < rect.x1; ++x) row[x] = fill;
    }
    device_->set_target_pixels(pixels);
    device_->begin_scene();
    device_->draw_primitive(D3DPT_TRIANGLELIST, kScreenVertexFvf, v, 6);
    device_->end_scene();
    device_->finish();
}

// `out` is written only when the answer is `filtered`; after `other` or `point` it still holds
// what it held before.
KeyedQuad KeyedFilter::sample(const fixed_function::DeviceStates& states, const Viewport& viewport,
                         int target_width, int target_height,
                         const std::shared_ptr<const SoftwareTexture>& texture,
                         const ScreenVertex* v, KeyedQuadPicture& out) {
    if (!texture || target_width <= 0 || target_height <= 0) return KeyedQuad::other;
    fixed_function::StageSetup setup;
    fixed_function::resolve_stage(states, texture.get(), setup);
    if (!setup.keyed) return KeyedQuad::other;
    const PixelRect clip = fixed_function::viewport_pixels(viewport, target_width, target_height);
    fixed_function::QuadRect rect{};
    if (fixed_function::rectangle_of(v, setup, clip, rect) != fixed_function::QuadShape::rectangle)
        return KeyedQuad::other;
    if (!fixed_function::rectangle_texels(v, rect, *texture, setup).linear) return KeyedQuad::point;
    const PixelRect& px = rect.pixels;
    // Past this check w and h are at least 1, so the tap tables and the picture are never empty.
    if (px.x1 <= px.x0 || px.y1 <= px.y0) return KeyedQuad::other;

    // The device is rebuilt or retargeted only when the target's size changes. The buffer is sized
    // before `target` takes its address, since assign may move the storage.
    if (!device_ || width_ != target_width || height_ != target_height) {
        width_ = target_width;
        height_ = target_height;
        const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        pixels_.assign(size, 0);
        const Framebuffer target{pixels_.data(), width_, height_, width_};
        if (device_)
            device_->set_target(target);
        else
            device_ = std::make_unique<SoftwareDevice>(target);
    }
    // The texel as it is sampled, nothing multiplied, nothing blended; the
    // key, filters, addressing and culling as the device has them.
    device_->set_render_state(D3DRENDERSTATE_COLORKEYENABLE, 1);
    device_->set_render_state(D3DRENDERSTATE_ALPHABLENDENABLE, 0);
    device_->set_render_state(D3DRENDERSTATE_CULLMODE,
                              states.render_state(D3DRENDERSTATE_CULLMODE));
    device_->set_texture_stage_state(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device_->set_texture_stage_state(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device_->set_texture_stage_state(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device_->set_texture_stage_state(0, D3DTSS_ALPHAARG1, D3DTA_TEXTURE);
    // Copied afresh on each call, because the kept device still has the last quad's filters and
    // addressing.
    for (std::uint32_t state : {std::uint32_t{D3DTSS_MAGFILTER}, std::uint32_t{D3DTSS_MINFILTER},
                                std::uint32_t{fixed_function::kTssAddressU},
                                std::uint32_t{fixed_function::kTssAddressV}})
        device_->set_texture_stage_state(0, state, states.stage_state(0, state));
    device_->set_viewport(viewport);
    device_->set_texture(0, texture);

    draw(v, pixels_.data(), 0, px);
    device_->set_texture(0, nullptr);

    // Which pixels it left alone: those whose nearest texel is keyed, found
    // by the very taps the software device takes (every pixel of the
    // rectangle is covered). Any colour it draws, the key's included, may be
    // a filtered one, so the picture alone cannot tell.
    const fixed_function::RectangleTexels map =
        fixed_function::rectangle_texels(v, rect, *texture, setup);
    const int w = px.x1 - px.x0, h = px.y1 - px.y0;
    columns_.resize(static_cast<std::size_t>(w));
    rows_.resize(static_cast<std::size_t>(h));
    // Entries count from the rectangle's edge, not the screen's: with x0 = 10, pixel 12 uses
    // columns_[2].
    fixed_function::fill_axis_taps(columns_.data(), map.u, px.x0, w, texture->width,
                                   setup.address_u, false);
    fixed_function::fill_axis_taps(rows_.data(), map.v, px.y0, h, texture->height,
                                   setup.address_v, false);

    out.pixels = px;
    out.width = px.x1 - px.x0;
    out.height = px.y1 - px.y0;
    const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    out.texels.resize(count);
    out.drawn.resize(count);
    const std::uint32_t* texels = texture->texels.data();
    std::size_t i = 0;
    for (int y = px.y0; y < px.y1; ++y) {
        const std::uint32_t* pixel = pixels_.data() + static_cast<std::ptrdiff_t>(y) * width_;
        const std::uint32_t* texel_row =
            texels + static_cast<std::ptrdiff_t>(rows_[static_cast<std::size_t>(y - px.y0)].nearest) *
                         texture->width;
        for (int x = px.x0; x < px.x1; ++x, ++i) {
            const std::uint32_t nearest =
                texel_row[columns_[static_cast<std::size_t>(x - px.x0)].nearest];
            // An undrawn pixel reads 0 from the fill, the same as drawn black, so only `drawn`
            // tells them apart.
            out.texels[i] = pixel[x] & 0x00FFFFFFu;
            out.drawn[i] = (nearest & setup.key_mask) == setup.key ? 0 : 1;
        }
    }
    return KeyedQuad::filtered;
}

// `out` needs room for six vertices, and the texture must be at least the picture's size with the
// picture at its top left.
void KeyedFilter::picture_quad(const KeyedQuadPicture& picture, int texture_width,
                               int texture_height, std::uint32_t diffuse, ScreenVertex* out) {
    const float x1 = static_cast<float>(picture.pixels.x0);
    const float y1 = static_cast<float>(picture.pixels.y0);
    const float x2 = static_cast<float>(picture.pixels.x1);
    const float y2 = static_cast<float>(picture.pixels.y1);
    // Pixel x1 + i samples texel i at its centre, far from any boundary.
    const float tu1 = 0.5f / static_cast<float>(texture_width);
    const float tv1 = 0.5f / static_cast<float>(texture_height);
    // With a picture 4 wide in a texture 8 wide, u runs from 0.5/8 to 4.5/8 over 4 pixels, so
    // pixel 3 gets 3.5/8, the centre of texel 3. The right edge itself is not drawn.
    const float tu2 = (static_cast<float>(picture.width) + 0.5f) / static_cast<float>(texture_width);
    const float tv2 =
        (static_cast<float>(picture.height) + 0.5f) / static_cast<float>(texture_height);
    // Both triangles run clockwise on screen and share the diagonal from top right to bottom left.
    const ScreenVertex corners[6] = {
        {x1, y1, 0.5f, 1.0f, diffuse, tu1, tv1}, {x2, y1, 0.5f, 1.0f, diffuse, tu2, tv1},
        {x1, y2, 0.5f, 1.0f, diffuse, tu1, tv2}, {x2, y1, 0.5f, 1.0f, diffuse, tu2, tv1},
        {x2, y2, 0.5f, 1.0f, diffuse, tu2, tv2}, {x1, y2, 0.5f, 1.0f, diffuse, tu1, tv2},
    };
    for (int k = 0; k < 6; ++k) out[k] = corners[k];
}

}  // namespace cw
