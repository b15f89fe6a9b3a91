// The software device drawing into memory, its frame streamed to the window
// through an SDL renderer: how the program runs where no GL context can be
// had, and where GL would only rasterise on the CPU at many times the cost.
#pragma once

#include <memory>

#include "platform/desktop/engine.h"

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

namespace cw::desktop {

class SoftEngine final : public Engine {
public:
    // Null when the window cannot show a streamed frame of that size. With
    // `accelerated` SDL may show the frame through a GPU renderer.
    static std::unique_ptr<SoftEngine> create(SDL_Window* window, int width, int height, bool vsync,
                                              bool accelerated);
    ~SoftEngine() override;
    SoftEngine(const SoftEngine&) = delete;
    SoftEngine& operator=(const SoftEngine&) = delete;

    void create_device() override;
    void release_device() override;
    bool begin_scene() override;
    void end_scene() override;
    void set_render_state(std::uint32_t state, std::uint32_t value) override;
    void set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                 std::uint32_t value) override;
    void set_viewport(const Viewport& viewport) override;
    void clear(std::uint32_t flags, std::uint32_t colour) override;
    void set_texture(std::uint32_t stage, std::shared_ptr<DesktopTexture> texture) override;
    void draw(std::uint32_t primitive, std::uint32_t fvf, const ScreenVertex* vertices,
              std::uint32_t count) override;
    void fill(std::uint32_t rgb) override;
    void present() override;
    void read_back(std::vector<std::uint32_t>& pixels) override;
    void texture_released() override {}
    const char* name() const override { return "software"; }
    int width() const override { return width_; }
    int height() const override { return height_; }

private:
    SoftEngine(SDL_Renderer* renderer, SDL_Texture* texture, int width, int height);

    SDL_Renderer* renderer_;
    SDL_Texture* texture_;
    int width_, height_;
    std::vector<std::uint32_t> pixels_;
    Framebuffer target_;
    std::unique_ptr<SoftwareDevice> device_;
};

}  // namespace cw::desktop
