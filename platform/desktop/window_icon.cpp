/*
 * Decodes the embedded PNG with libpng's simplified API into memory that SDL wraps as a surface
 * just long enough to set the icon; a failed step returns early.
 */
#include "platform/desktop/window_icon.h"

#include <SDL.h>
#include <png.h>

#include <cstddef>
#include <cstdint>
#include <vector>

// The icon's PNG stream, embedded by the build (platform/desktop/CMakeLists.txt).
extern "C" const unsigned char cw_window_icon_png[];
extern "C" const std::size_t cw_window_icon_png_size;

namespace cw::desktop {

void set_window_icon(SDL_Window* window) {
    if (window == nullptr) return;
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_memory(&image, cw_window_icon_png, cw_window_icon_png_size) == 0)
        return;
    // Set before PNG_IMAGE_SIZE, which depends on it: at four bytes a pixel, 32 by 32 takes 4096.
    image.format = PNG_FORMAT_RGBA;
    std::vector<std::uint8_t> pixels(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr) == 0) {
        png_image_free(&image);
        return;
    }
    // The surface borrows `pixels`, so the vector must outlive it.
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(
        pixels.data(), static_cast<int>(image.width), static_cast<int>(image.height), 32,
        static_cast<int>(PNG_IMAGE_ROW_STRIDE(image)), SDL_PIXELFORMAT_RGBA32);
    if (surface == nullptr) return;
    SDL_SetWindowIcon(window, surface);
    SDL_FreeSurface(surface);
}

}  // namespace cw::desktop
