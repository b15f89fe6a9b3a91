// The OpenGL device: the renderer's fixed-function subset with the software
// device's results. One shader does what Direct3D 7's stage 0 and the frame
// buffer blend do, in the same 8-bit arithmetic, and works out each pixel's
// texel from the pixel's own integer coordinates the way the software device
// does, so the two devices draw the same picture.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/desktop/engine.h"
#include "platform/desktop/gl_api.h"
#include "platform/soft/fixed_function.h"

struct SDL_Window;

namespace cw::desktop {

// How a presented frame waits for the display.
enum class SwapWait {
    none,      // at once
    vblank,    // synchronised with the vertical blank
    adaptive,  // synchronised when on time, at once when late; vblank where unsupported
};

class GlEngine final : public Engine {
public:
    // Null when no context (or no usable shader) can be had on the window.
    static std::unique_ptr<GlEngine> create(SDL_Window* window, int width, int height,
                                            SwapWait wait);
    ~GlEngine() override;
    GlEngine(const GlEngine&) = delete;
    GlEngine& operator=(const GlEngine&) = delete;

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
    void texture_released() override;
    const char* name() const override { return "OpenGL"; }
    // The context's GL_RENDERER, "" when the driver gives none.
    const std::string& renderer() const { return renderer_; }
    int width() const override { return width_; }
    int height() const override { return height_; }

    // Per-draw set-up resolved from the states, and one compiled shader
    // variant (public for the helpers in the implementation file).
    struct Pipeline;
    struct Program;

private:
    GlEngine(SDL_Window* window, void* context, int width, int height);
    // The variant for a set of switches, compiled on first use; null when it
    // does not compile.
    Program* program_for(unsigned variant);
    Program* use(unsigned variant);
    void reset_states();
    void resolve(Pipeline& pipe) const;
    using Clip = fixed_function::PixelRect;
    Clip clip_rect() const;
    int frame_top();
    void scissor(int x0, int y0, int x1, int y1);
    bool bind_texture(const DesktopTexture* texture);
    unsigned prepare(const Pipeline& pipe);
    void set_pipeline_uniforms(const Pipeline& pipe, const Program& program);
    bool draw_as_rectangle(const Pipeline& pipe, unsigned variant, const Clip& clip,
                           const ScreenVertex* v);
    void draw_triangle(const Pipeline& pipe, unsigned variant, const ScreenVertex& a,
                       const ScreenVertex& b, const ScreenVertex& c);
    void upload_taps(const Pipeline& pipe, const fixed_function::RectangleTexels& map,
                     const fixed_function::PixelRect& pixels);
    void submit(const float* positions, int vertex_count);

    SDL_Window* window_;
    void* context_;
    GlApi gl_;
    std::string renderer_;
    int width_, height_;
    std::unordered_map<unsigned, std::unique_ptr<Program>> programs_;
    Program* current_ = nullptr;
    bool dual_source_ = false;
    bool textured_ = false;  // the bound texture could be uploaded for this draw
    int max_texture_size_ = 0;
    int frame_top_ = 0;

    bool device_ = false;
    bool in_scene_ = false;
    fixed_function::DeviceStates states_;
    Viewport viewport_{};
    std::shared_ptr<DesktopTexture> texture_;  // stage 0; the others do not draw

    struct CachedTexture {
        std::weak_ptr<DesktopTexture> owner;
        unsigned name = 0;
        std::uint64_t version = 0;
    };
    std::unordered_map<const DesktopTexture*, CachedTexture> cache_;
    std::vector<std::uint32_t> scratch_;
    unsigned taps_texture_ = 0;
    // Columns, then rows: one RGBA32I texel each.
    std::vector<fixed_function::AxisTap> taps_;
};

}  // namespace cw::desktop
