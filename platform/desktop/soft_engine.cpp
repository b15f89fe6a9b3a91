/*
 * Runs the software device on a pixel array in memory and, at present, copies that array to the
 * window through a streaming SDL texture. The engine owns the renderer and the texture once it is
 * built; until then create cleans up after a failed step. The device exists only between
 * create_device and release_device: outside that span the calls forwarded to it do nothing and
 * begin_scene returns false, while fill, present and read_back still work on the pixels.
 */
#include "platform/desktop/soft_engine.h"

#include <SDL.h>

#include <cstddef>
#include <new>

namespace cw::desktop {

std::unique_ptr<SoftEngine> SoftEngine::create(SDL_Window* window, int width, int height,
                                               bool vsync, bool accelerated) {
    if (window == nullptr || width <= 0 || height <= 0) return nullptr;
    const Uint32 wait = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer* renderer = nullptr;
    // Only this attempt asks for vsync; the software fallback does not.
    if (accelerated) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_ACCELERATED | wait);
    // The plain software renderer only needs the window's own pixels.
    if (renderer == nullptr) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    if (renderer == nullptr) return nullptr;
    SDL_Texture* texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB888,
                                             SDL_TEXTUREACCESS_STREAMING, width, height);
    if (texture == nullptr) {
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    std::unique_ptr<SoftEngine> engine;
    try {
        // The constructor allocates the whole frame, 1,228,800 bytes for 640 by 480. If that
        // throws, no engine exists to own the texture and renderer, so they are freed here.
        engine.reset(new SoftEngine(renderer, texture, width, height));
    } catch (const std::bad_alloc&) {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    return engine;
}

SoftEngine::SoftEngine(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height)
    : renderer_(renderer),
      texture_(texture),
      width_(width),
      height_(height),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u) {
    // Holds a raw pointer into pixels_, so the vector must not be resized from here on.
    target_ = Framebuffer{pixels_.data(), width_, height_, width_};
}

SoftEngine::~SoftEngine() {
    // The device goes while the pixels it draws into still exist, and the texture before its
    // renderer, since destroying a renderer frees its textures too.
    device_.reset();
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
}

void SoftEngine::create_device() { device_ = std::make_unique<SoftwareDevice>(target_); }

void SoftEngine::release_device() { device_.reset(); }

bool SoftEngine::begin_scene() { return device_ && device_->begin_scene(); }

void SoftEngine::end_scene() {
    if (device_) device_->end_scene();
}

void SoftEngine::set_render_state(std::uint32_t state, std::uint32_t value) {
    if (device_) device_->set_render_state(state, value);
}

void SoftEngine::set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                         std::uint32_t value) {
    if (device_) device_->set_texture_stage_state(stage, state, value);
}

void SoftEngine::set_viewport(const Viewport& viewport) {
    if (device_) device_->set_viewport(viewport);
}

void SoftEngine::clear(std::uint32_t flags, std::uint32_t colour) {
    if (device_) device_->clear(flags, colour);
}

void SoftEngine::set_texture(std::uint32_t stage, std::shared_ptr<DesktopTexture> texture) {
    if (!device_) return;
    std::shared_ptr<const SoftwareTexture> surface;
    // A null texture is still passed on, as a null surface.
    if (texture) surface = texture->surface;
    device_->set_texture(stage, std::move(surface));
}

void SoftEngine::draw(std::uint32_t primitive, std::uint32_t fvf, const ScreenVertex* vertices,
                      std::uint32_t count) {
    if (device_) device_->draw_primitive(primitive, fvf, vertices, count);
}

void SoftEngine::fill(std::uint32_t rgb) { fill_framebuffer(target_, rgb); }

void SoftEngine::present() {
    // The pitch is in bytes, four to a pixel: 2560 for a width of 640.
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), width_ * 4);
    // The frame keeps its size and sits at the top left, as a copy into the
    // client area would; a smaller window shows its top-left part.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    // Blackens whatever part of a larger window the frame does not cover.
    SDL_RenderClear(renderer_);
    const SDL_Rect where{0, 0, width_, height_};
    SDL_RenderCopy(renderer_, texture_, nullptr, &where);
    SDL_RenderPresent(renderer_);
}

void SoftEngine::read_back(std::vector<std::uint32_t>& pixels) {
    pixels.resize(pixels_.size());
    // Drops the top byte, which is not colour: 0xFF123456 is returned as 0x00123456.
    for (std::size_t i = 0; i < pixels_.size(); ++i) pixels[i] = pixels_[i] & 0x00FFFFFFu;
}

}  // namespace cw::desktop
