#include "platform/desktop/software_window.h"

#include <SDL.h>

#include <cstddef>
#include <new>

namespace cw::desktop {

std::unique_ptr<SoftwareWindow> SoftwareWindow::create(SDL_Window* window, int width, int height,
                                                       bool vsync, bool accelerated, bool fill) {
    if (window == nullptr || width <= 0 || height <= 0) return nullptr;
    const Uint32 wait = vsync ? SDL_RENDERER_PRESENTVSYNC : 0;
    SDL_Renderer* renderer = nullptr;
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
    std::unique_ptr<SoftwareWindow> made;
    try {
        made.reset(new SoftwareWindow(renderer, texture, width, height, fill));
    } catch (const std::bad_alloc&) {
        SDL_DestroyTexture(texture);
        SDL_DestroyRenderer(renderer);
        return nullptr;
    }
    return made;
}

SoftwareWindow::SoftwareWindow(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height,
                               bool fill)
    : renderer_(renderer),
      texture_(texture),
      width_(width),
      height_(height),
      fill_(fill),
      pixels_(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u),
      device_(Framebuffer{pixels_.data(), width, height, width}) {}

SoftwareWindow::~SoftwareWindow() {
    SDL_DestroyTexture(texture_);
    SDL_DestroyRenderer(renderer_);
}

void SoftwareWindow::present() {
    device_.flush();
    SDL_UpdateTexture(texture_, nullptr, pixels_.data(), width_ * 4);
    // The frame keeps its size and sits at the top left, as a copy into the
    // client area would; a smaller window shows its top-left part. Filling,
    // it covers the whole window, whatever size the window has now.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    const SDL_Rect where{0, 0, width_, height_};
    SDL_RenderCopy(renderer_, texture_, nullptr, fill_ ? nullptr : &where);
    SDL_RenderPresent(renderer_);
}

}  // namespace cw::desktop
