#include "platform/win32/keyed_filter.h"

#include <cstddef>

namespace cw {

namespace {

using fixed_function::PixelRect;

constexpr std::uint32_t kFirstFill = 0x00FF00FFu;
constexpr std::uint32_t kSecondFill = 0x00000000u;

}  // namespace

KeyedFilter::KeyedFilter() = default;
KeyedFilter::~KeyedFilter() = default;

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
    if (px.x1 <= px.x0 || px.y1 <= px.y0) return KeyedQuad::other;

    if (!device_ || width_ != target_width || height_ != target_height) {
        width_ = target_width;
        height_ = target_height;
        const std::size_t size = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
        first_.assign(size, 0);
        second_.assign(size, 0);
        const Framebuffer target{first_.data(), width_, height_, width_};
        if (device_)
            device_->set_target(target);
        else
            device_ = std::make_unique<SoftwareDevice>(target);
        // One quad of a small picture at a time: no threads of its own.
        device_->set_threads(1);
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
    for (std::uint32_t state : {std::uint32_t{D3DTSS_MAGFILTER}, std::uint32_t{D3DTSS_MINFILTER},
                                std::uint32_t{fixed_function::kTssAddressU},
                                std::uint32_t{fixed_function::kTssAddressV}})
        device_->set_texture_stage_state(0, state, states.stage_state(0, state));
    device_->set_viewport(viewport);
    device_->set_texture(0, texture);

    // Drawn twice over two different fills: a pixel that comes out as its
    // fill both times was not drawn (any colour the texture can give, the key
    // colour included, comes out the same over both).
    draw(v, first_.data(), kFirstFill, px);
    draw(v, second_.data(), kSecondFill, px);
    device_->set_texture(0, nullptr);

    out.pixels = px;
    out.width = px.x1 - px.x0;
    out.height = px.y1 - px.y0;
    const std::size_t count = static_cast<std::size_t>(out.width) * static_cast<std::size_t>(out.height);
    out.texels.resize(count);
    out.drawn.resize(count);
    std::size_t i = 0;
    for (int y = px.y0; y < px.y1; ++y) {
        const std::ptrdiff_t row = static_cast<std::ptrdiff_t>(y) * width_;
        for (int x = px.x0; x < px.x1; ++x, ++i) {
            const std::uint32_t a = first_[static_cast<std::size_t>(row + x)];
            const std::uint32_t b = second_[static_cast<std::size_t>(row + x)];
            out.texels[i] = a & 0x00FFFFFFu;
            out.drawn[i] = (a & 0x00FFFFFFu) == (b & 0x00FFFFFFu) ? 1 : 0;
        }
    }
    return KeyedQuad::filtered;
}

void KeyedFilter::picture_quad(const KeyedQuadPicture& picture, int texture_width,
                               int texture_height, std::uint32_t diffuse, ScreenVertex* out) {
    const float x1 = static_cast<float>(picture.pixels.x0);
    const float y1 = static_cast<float>(picture.pixels.y0);
    const float x2 = static_cast<float>(picture.pixels.x1);
    const float y2 = static_cast<float>(picture.pixels.y1);
    // Pixel x1 + i samples texel i at its centre, far from any boundary.
    const float tu1 = 0.5f / static_cast<float>(texture_width);
    const float tv1 = 0.5f / static_cast<float>(texture_height);
    const float tu2 = (static_cast<float>(picture.width) + 0.5f) / static_cast<float>(texture_width);
    const float tv2 =
        (static_cast<float>(picture.height) + 0.5f) / static_cast<float>(texture_height);
    const ScreenVertex corners[6] = {
        {x1, y1, 0.5f, 1.0f, diffuse, tu1, tv1}, {x2, y1, 0.5f, 1.0f, diffuse, tu2, tv1},
        {x1, y2, 0.5f, 1.0f, diffuse, tu1, tv2}, {x2, y1, 0.5f, 1.0f, diffuse, tu2, tv1},
        {x2, y2, 0.5f, 1.0f, diffuse, tu2, tv2}, {x1, y2, 0.5f, 1.0f, diffuse, tu1, tv2},
    };
    for (int k = 0; k < 6; ++k) out[k] = corners[k];
}

}  // namespace cw
