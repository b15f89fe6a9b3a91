// The OpenGL device: the renderer's fixed-function subset with the software
// device's results. One shader does what Direct3D 7's stage 0 and the frame
// buffer blend do, in the same 8-bit arithmetic, and works out each pixel's
// texel from the pixel's own integer coordinates the way the software device
// does, so the two devices draw the same picture. The same device draws on
// the desktop (OpenGL 3.0, GLSL 1.30) and in a browser (WebGL 2, GLSL ES
// 3.00); the window system's part is the backend's GlContext.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "platform/device.h"
#include "platform/gl/gl_api.h"
#include "platform/soft/fixed_function.h"
#include "platform/soft/memory_textures.h"

namespace cw::gl {

// The window system's side of the device: a GL context on a window, current
// while the device draws. The device owns it and ends it last.
class GlContext {
public:
    virtual ~GlContext() = default;
    virtual void make_current() = 0;
    // The window's drawable height in pixels now; 0 when it cannot say.
    virtual int drawable_height() = 0;
    // Shows the back buffer.
    virtual void swap() = 0;
    virtual bool has_extension(const char* name) = 0;
};

class GlDevice final : public Device {
public:
    // A device of width x height on the context, which is current; null when
    // GL or a usable shader cannot be had there. `lookup` finds the entry
    // points (see GlApi::load).
    static std::unique_ptr<GlDevice> create(std::unique_ptr<GlContext> context, GlLookup lookup,
                                            int width, int height);
    ~GlDevice() override;
    GlDevice(const GlDevice&) = delete;
    GlDevice& operator=(const GlDevice&) = delete;

    // The display's side: the colour fill of the whole back buffer (with or
    // without the 3-D device), and showing the back buffer.
    void fill(std::uint32_t rgb);
    void present();
    // The context's GL_RENDERER, "" when the driver gives none.
    const std::string& renderer() const { return renderer_; }

    // --- Device ---------------------------------------------------------------
    bool exists() override { return device_; }
    bool create() override;
    bool begin_scene() override;
    void end_scene() override;
    void set_render_state(std::uint32_t state, std::uint32_t value) override;
    void set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                 std::uint32_t value) override;
    void set_viewport(const Viewport& viewport) override;
    void clear(std::uint32_t flags, std::uint32_t colour, float z, std::uint32_t stencil) override;
    void set_texture(std::uint32_t stage, TextureHandle texture) override;
    void draw_primitive(std::uint32_t primitive, std::uint32_t fvf, const ScreenVertex* vertices,
                        std::uint32_t count, std::uint32_t flags) override;
    void set_default_colour_key(std::uint32_t rgb) override;
    TextureHandle texture_create(int number, int width, int height, bool alpha) override;
    bool texture_lock(TextureHandle texture, LockedSurface& out) override;
    void texture_unlock(TextureHandle texture) override;
    void texture_set_colour_key(TextureHandle texture, std::uint32_t key) override;
    void texture_free(int number) override;
    bool read_back(std::vector<std::uint32_t>& pixels, int& width, int& height) override;

    // Per-draw set-up resolved from the states, and one compiled shader
    // variant (public for the helpers in the implementation file).
    struct Pipeline;
    struct ShaderProgram;

private:
    GlDevice(std::unique_ptr<GlContext> context, int width, int height);
    // The variant for a set of switches, compiled on first use; null when it
    // does not compile.
    ShaderProgram* program_for(unsigned variant);
    ShaderProgram* use(unsigned variant);
    void reset_states();
    void resolve(Pipeline& pipe) const;
    using Clip = fixed_function::PixelRect;
    Clip clip_rect() const;
    int frame_top();
    void scissor(int x0, int y0, int x1, int y1);
    bool bind_texture(const SoftwareTexture* surface);
    void forget_released();
    unsigned prepare(const Pipeline& pipe);
    void set_pipeline_uniforms(const Pipeline& pipe, const ShaderProgram& program);
    bool draw_as_rectangle(const Pipeline& pipe, unsigned variant, const Clip& clip,
                           const ScreenVertex* v);
    void draw_triangle(const Pipeline& pipe, unsigned variant, const ScreenVertex& a,
                       const ScreenVertex& b, const ScreenVertex& c);
    void upload_taps(const Pipeline& pipe, const fixed_function::RectangleTexels& map,
                     const fixed_function::PixelRect& pixels);
    void submit(const float* positions, int vertex_count);

    std::unique_ptr<GlContext> context_;
    GlApi gl_;
    std::string renderer_;
    int width_, height_;
    std::unordered_map<unsigned, std::unique_ptr<ShaderProgram>> programs_;
    ShaderProgram* current_ = nullptr;
    bool dual_source_ = false;
    bool textured_ = false;  // the bound texture could be uploaded for this draw
    int max_texture_size_ = 0;
    int frame_top_ = 0;

    bool device_ = false;
    bool in_scene_ = false;
    fixed_function::DeviceStates states_;
    Viewport viewport_{};
    MemoryTextures textures_;
    std::shared_ptr<SoftwareTexture> texture_;  // stage 0; the others do not draw

    // The GL texture of each surface drawn, uploaded again when the
    // surface's version moved on since.
    struct CachedTexture {
        std::weak_ptr<SoftwareTexture> owner;
        unsigned name = 0;
        std::uint64_t version = 0;
    };
    std::unordered_map<const SoftwareTexture*, CachedTexture> cache_;
    std::vector<std::uint32_t> scratch_;
    unsigned taps_texture_ = 0;
    // Columns, then rows: one RGBA32I texel each.
    std::vector<fixed_function::AxisTap> taps_;
};

}  // namespace cw::gl
