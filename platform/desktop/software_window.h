// The software device drawing into memory, its frame streamed to the window
// through an SDL renderer: how the program runs where no GL context can be
// had, and where GL would only rasterise on the CPU at many times the cost.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/soft/software_display.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace cw::desktop {

class SoftwareWindow {
public:
    // Null when the window cannot show a streamed frame of that size. With
    // `accelerated` SDL may show the frame through a GPU renderer. With
    // `fill` the frame is scaled to the window's size at every present (a
    // host's window, which may change size under it); without, it keeps its
    // size at the top left.
    static std::unique_ptr<SoftwareWindow> create(SDL_Window* window, int width, int height,
                                                  bool vsync, bool accelerated, bool fill = false);
    ~SoftwareWindow();
    SoftwareWindow(const SoftwareWindow&) = delete;
    SoftwareWindow& operator=(const SoftwareWindow&) = delete;

    // The display's device, drawing into the frame in memory.
    SoftwareDisplayDevice& device() { return device_; }
    // Shows the frame.
    void present();

private:
    SoftwareWindow(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height, bool fill);

    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    int width_, height_;
    bool fill_;
    std::vector<std::uint32_t> pixels_;
    SoftwareDisplayDevice device_;
};

}  // namespace cw::desktop
