#include "platform/gl/gl_device.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <string>
#include <utility>

namespace cw::gl {

using namespace fixed_function;

namespace {

GLenum gl_factor(Factor f) {
    switch (f) {
        case kZero:
            return GL_ZERO;
        case kOne:
            return GL_ONE;
        case kSrcColour:
            return GL_SRC_COLOR;
        case kInvSrcColour:
            return GL_ONE_MINUS_SRC_COLOR;
        case kSrcAlpha:
            return GL_SRC_ALPHA;
        case kInvSrcAlpha:
            return GL_ONE_MINUS_SRC_ALPHA;
        case kDstColour:
            return GL_DST_COLOR;
        case kInvDstColour:
            return GL_ONE_MINUS_DST_COLOR;
    }
    return GL_ONE;
}

// How the shader hands its result to the blender.
enum OutputMode : int {
    kPlain = 0,              // the stage result; the blender applies both factors
    kPremultipliedDual = 1,  // source term exact, destination factor as second colour
    kPremultipliedAlpha = 2  // source term exact, destination factor from alpha or constant
};

// The lines where the two shading languages differ: the version, and ES's
// precisions (everything here is exact integer arithmetic in floats, so
// highp throughout).
const char* const kShaderHeader = kOpenGlEs ? "#version 300 es\n"
                                              "precision highp float;\n"
                                              "precision highp int;\n"
                                              "precision highp sampler2D;\n"
                                              "precision highp isampler2D;\n"
                                            : "#version 130\n";

// ES has no BGRA texel order for uploads: the texels go up as they lie in
// memory and the shader reads them with red and blue swapped.
#ifdef __EMSCRIPTEN__
constexpr GLenum kTexelOrder = GL_RGBA;
constexpr GLenum kSecondSourceColour = GL_ONE;  // never asked for: no dual-source blending
#else
constexpr GLenum kTexelOrder = GL_BGRA;
constexpr GLenum kSecondSourceColour = GL_SRC1_COLOR;
#endif

const char* const kVertexShader = R"(
in vec2 position;
uniform vec2 target_size;
// Back-buffer pixels, y down, into clip space of a viewport covering the
// back buffer.
void main() {
    gl_Position = vec4(position.x * 2.0 / target_size.x - 1.0,
                       1.0 - position.y * 2.0 / target_size.y, 0.0, 1.0);
}
)";

// Everything in 0..255 units, integers held in floats: every product below
// stays under 2^24, so the arithmetic is exact and matches the software
// device's integer arithmetic bit for bit. Each draw's switches are compiled
// in (TEXTURED, TABLED, FILTERED, KEYED, GOURAUD, CLAMPED, MODE) rather than
// branched on, which a software GL would pay for on every pixel.
//
// A quad's texel coordinates are worked out on the CPU in double precision,
// once per column and once per row, exactly as the software device does, and
// handed over as a table (TABLED): a float in the shader cannot tell 37.99999
// from 38 once the scale is not a power of two, and would then pick the
// neighbouring texel along whole rows.
const char* const kFragmentShader = R"(
uniform sampler2D tex;
uniform isampler2D taps;
uniform ivec2 first_pixel;
uniform ivec2 tex_size;
uniform bool alpha_surface;
uniform vec4 key;
uniform bool key_alpha;
uniform ivec2 address;
uniform vec4 plane_u;
uniform vec4 plane_v;
uniform vec2 origin;
uniform vec4 diffuse;
uniform vec4 plane_r;
uniform vec4 plane_g;
uniform vec4 plane_b;
uniform vec4 plane_a;
uniform float frame_top;
uniform ivec4 operands;
uniform ivec2 factors;
out vec4 colour0;
#if MODE == 1
out vec4 colour1;
#endif

// round(a * b / 255), exactly.
float mul255(float a, float b) {
    float t = a * b + 128.0;
    return floor((t + floor(t / 256.0)) / 256.0);
}

int index_of(float t) {
    if (!(t > -1.0e9)) return -1000000000;
    if (t > 1.0e9) return 1000000000;
    return int(floor(t));
}

#ifdef CLAMPED
int address_of(int i, int size, int mode_) { return clamp(i, 0, size - 1); }
#else
int non_negative_mod(int i, int period) {
    if (i < 0) i += ((-i - 1) / period + 1) * period;
    return i - (i / period) * period;
}

int address_of(int i, int size, int mode_) {
    if (mode_ == 1) return non_negative_mod(i, size);
    if (mode_ == 2) {
        int m = non_negative_mod(i, 2 * size);
        return m < size ? m : 2 * size - 1 - m;
    }
    return clamp(i, 0, size - 1);
}
#endif

vec4 fetch(int i, int j) {
#ifdef SWAPPED_TEXELS
    return floor(texelFetch(tex, ivec2(i, j), 0).bgra * 255.0 + 0.5);
#else
    return floor(texelFetch(tex, ivec2(i, j), 0) * 255.0 + 0.5);
#endif
}

bool is_keyed(vec4 t) {
    return t.rgb == key.rgb && (!key_alpha || t.a == key.a);
}

// value = f0 + (gx * (x - x0) + gy * (y - y0)) / divisor, the division last
// so that a pixel exactly on a texel boundary lands on it.
float plane(vec4 p, vec2 at) {
    return p.x + (p.y * (at.x - origin.x) + p.z * (at.y - origin.y)) / p.w;
}

float operand(int which, float t, float d) {
    return which == 0 ? t : (which == 1 ? d : 255.0);
}

float factor(int f, float s, float a) {
    if (f == 0) return 0.0;
    if (f == 1) return 255.0;
    if (f == 2) return s;
    if (f == 3) return 255.0 - s;
    if (f == 4) return a;
    return 255.0 - a;
}

void main() {
    // Direct3D's pixel (x, y) is covered and sampled at its integer
    // coordinates; GL's fragment centre is half a pixel further on.
    vec2 at = vec2(gl_FragCoord.x - 0.5, frame_top - gl_FragCoord.y - 0.5);

#ifdef GOURAUD
    vec4 d = clamp(roundEven(vec4(plane(plane_r, at), plane(plane_g, at), plane(plane_b, at),
                                  plane(plane_a, at))), 0.0, 255.0);
#else
    vec4 d = diffuse;
#endif

    vec4 t = vec4(255.0);
#ifdef TEXTURED
#ifdef TABLED
    // Per column (row 0) and per row (row 1): nearest, first and second
    // filter taps, and the filter weight in 1/256.
    ivec4 column = texelFetch(taps, ivec2(int(at.x) - first_pixel.x, 0), 0);
    ivec4 row = texelFetch(taps, ivec2(int(at.y) - first_pixel.y, 1), 0);
    vec4 centre = fetch(column.x, row.x);
#else
    float tu = plane(plane_u, at);
    float tv = plane(plane_v, at);
    vec4 centre = fetch(address_of(index_of(tu), tex_size.x, address.x),
                        address_of(index_of(tv), tex_size.y, address.y));
#endif
#ifdef KEYED
    if (is_keyed(centre)) discard;
#endif
    t = centre;
#ifdef FILTERED
    // Texel centres lie at i + 0.5; keyed neighbours take the centre texel's
    // place so the key colour never bleeds into the edges.
#ifdef TABLED
    float wx = float(column.w);
    float wy = float(row.w);
    int ia = column.y;
    int ib = column.z;
    int ja = row.y;
    int jb = row.z;
#else
    float su = tu - 0.5;
    float sv = tv - 0.5;
    int i0 = index_of(su);
    int j0 = index_of(sv);
    float wx = floor((su - floor(su)) * 256.0 + 0.5);
    float wy = floor((sv - floor(sv)) * 256.0 + 0.5);
    int ia = address_of(i0, tex_size.x, address.x);
    int ib = address_of(i0 + 1, tex_size.x, address.x);
    int ja = address_of(j0, tex_size.y, address.y);
    int jb = address_of(j0 + 1, tex_size.y, address.y);
#endif
    vec4 t00 = fetch(ia, ja);
    vec4 t01 = fetch(ib, ja);
    vec4 t10 = fetch(ia, jb);
    vec4 t11 = fetch(ib, jb);
#ifdef KEYED
    if (is_keyed(t00)) t00 = centre;
    if (is_keyed(t01)) t01 = centre;
    if (is_keyed(t10)) t10 = centre;
    if (is_keyed(t11)) t11 = centre;
#endif
    vec4 top = t00 * (256.0 - wx) + t01 * wx;
    vec4 bottom = t10 * (256.0 - wx) + t11 * wx;
    t = floor((top * (256.0 - wy) + bottom * wy + 32768.0) / 65536.0);
#endif
    // A surface without alpha reads as opaque whatever its top byte holds.
    if (!alpha_surface) t.a = 255.0;
#endif

    vec3 s = vec3(mul255(operand(operands.x, t.r, d.r), operand(operands.y, t.r, d.r)),
                  mul255(operand(operands.x, t.g, d.g), operand(operands.y, t.g, d.g)),
                  mul255(operand(operands.x, t.b, d.b), operand(operands.y, t.b, d.b)));
    float a = mul255(operand(operands.z, t.a, d.a), operand(operands.w, t.a, d.a));

#if MODE == 0
    colour0 = vec4(s, a) / 255.0;
#else
    vec3 p = vec3(mul255(s.r, factor(factors.x, s.r, a)), mul255(s.g, factor(factors.x, s.g, a)),
                  mul255(s.b, factor(factors.x, s.b, a)));
    colour0 = vec4(p, a) / 255.0;
#if MODE == 1
    colour1 = vec4(factor(factors.y, s.r, a), factor(factors.y, s.g, a),
                   factor(factors.y, s.b, a), a) / 255.0;
#endif
#endif
}
)";

// Variant switches.
enum : unsigned {
    kVariantTextured = 1,
    kVariantFiltered = 2,
    kVariantKeyed = 4,
    kVariantGouraud = 8,
    kVariantClamped = 16,
    kVariantTabled = 32,
    kVariantModeShift = 6,  // two bits of OutputMode
};

}  // namespace

// ---------------------------------------------------------------------------
struct GlDevice::ShaderProgram {
    GLuint id = 0;
    int target_size, tex, taps, first_pixel, tex_size, alpha_surface, key, key_alpha, address,
        plane_u, plane_v, origin, diffuse, plane_r, plane_g, plane_b, plane_a, frame_top, operands,
        factors;
    float frame_top_value = -1.0f;  // what frame_top holds in this program
};

struct GlDevice::Pipeline : StageSetup {
    const SoftwareTexture* surface = nullptr;
};

std::unique_ptr<GlDevice> GlDevice::create(std::unique_ptr<GlContext> context, GlLookup lookup,
                                           int width, int height) {
    if (!context || width <= 0 || height <= 0) return nullptr;
    std::unique_ptr<GlDevice> device;
    try {
        device.reset(new GlDevice(std::move(context), width, height));
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    if (!device->gl_.load(lookup)) return nullptr;
    const GlApi& gl = device->gl_;
    if (const GLubyte* renderer = gl.glGetString(GL_RENDERER); renderer != nullptr)
        device->renderer_ = reinterpret_cast<const char*>(renderer);
    // The most demanding variant must compile, or GL cannot be this device.
    constexpr unsigned kProbe = kVariantTextured | kVariantFiltered | kVariantKeyed |
                                kVariantGouraud | (kPremultipliedAlpha << kVariantModeShift);
    if (device->program_for(kProbe) == nullptr ||
        device->program_for(kProbe | kVariantTabled) == nullptr)
        return nullptr;
    gl.glGenTextures(1, &device->taps_texture_);
    gl.glActiveTexture(GL_TEXTURE1);
    gl.glBindTexture(GL_TEXTURE_2D, device->taps_texture_);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
    gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    gl.glActiveTexture(GL_TEXTURE0);
    // Dual-source blending lets the blender take a per-channel destination
    // factor that is not the colour written; without it the colour blend
    // leaves the rounding to the blender.
    device->dual_source_ =
        device->context_->has_extension("GL_ARB_blend_func_extended") &&
        device->gl_.glBindFragDataLocationIndexed != nullptr &&
        device->program_for(kVariantTextured | kVariantKeyed | kVariantClamped |
                            (kPremultipliedDual << kVariantModeShift)) != nullptr;

    gl.glGetIntegerv(GL_MAX_TEXTURE_SIZE, &device->max_texture_size_);
    gl.glDisable(GL_DEPTH_TEST);
    gl.glDisable(GL_CULL_FACE);
    gl.glDisable(GL_DITHER);
    gl.glEnable(GL_SCISSOR_TEST);
    gl.glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    gl.glPixelStorei(GL_PACK_ALIGNMENT, 4);
    gl.glActiveTexture(GL_TEXTURE0);
    gl.glEnableVertexAttribArray(0);
    device->reset_states();
    device->fill(0);
    return device;
}

GlDevice::GlDevice(std::unique_ptr<GlContext> context, int width, int height)
    : context_(std::move(context)), width_(width), height_(height) {}

GlDevice::~GlDevice() {
    texture_.reset();
    context_->make_current();
    if (gl_.glDeleteTextures != nullptr) {
        for (auto& [key, entry] : cache_) gl_.glDeleteTextures(1, &entry.name);
        if (taps_texture_ != 0) gl_.glDeleteTextures(1, &taps_texture_);
    }
    if (gl_.glDeleteProgram != nullptr) {
        for (auto& [variant, program] : programs_)
            if (program) gl_.glDeleteProgram(program->id);
    }
    context_.reset();
}

GlDevice::ShaderProgram* GlDevice::program_for(unsigned variant) {
    auto found = programs_.find(variant);
    if (found != programs_.end()) return found->second.get();
    programs_[variant] = nullptr;  // a variant that fails is not tried again

    const GlApi& gl = gl_;
    auto compile = [&](GLenum type, const std::string& source) -> GLuint {
        GLuint shader = gl.glCreateShader(type);
        const char* text = source.c_str();
        gl.glShaderSource(shader, 1, &text, nullptr);
        gl.glCompileShader(shader);
        GLint ok = 0;
        gl.glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
        if (ok == 0) {
            gl.glDeleteShader(shader);
            return 0;
        }
        return shader;
    };
    const unsigned mode = variant >> kVariantModeShift;
    std::string fragment = kShaderHeader;
    if (kOpenGlEs) fragment += "#define SWAPPED_TEXELS 1\n";
    if ((variant & kVariantTextured) != 0) fragment += "#define TEXTURED 1\n";
    if ((variant & kVariantFiltered) != 0) fragment += "#define FILTERED 1\n";
    if ((variant & kVariantKeyed) != 0) fragment += "#define KEYED 1\n";
    if ((variant & kVariantGouraud) != 0) fragment += "#define GOURAUD 1\n";
    if ((variant & kVariantClamped) != 0) fragment += "#define CLAMPED 1\n";
    if ((variant & kVariantTabled) != 0) fragment += "#define TABLED 1\n";
    fragment += "#define MODE " + std::to_string(mode) + "\n";
    fragment += kFragmentShader;
    GLuint vs = compile(GL_VERTEX_SHADER, std::string(kShaderHeader) + kVertexShader);
    GLuint fs = compile(GL_FRAGMENT_SHADER, fragment);
    if (vs == 0 || fs == 0) {
        if (vs != 0) gl.glDeleteShader(vs);
        if (fs != 0) gl.glDeleteShader(fs);
        return nullptr;
    }
    GLuint id = gl.glCreateProgram();
    gl.glAttachShader(id, vs);
    gl.glAttachShader(id, fs);
    gl.glBindAttribLocation(id, 0, "position");
    if (mode == kPremultipliedDual) {
        if (gl.glBindFragDataLocationIndexed == nullptr) {
            gl.glDeleteShader(vs);
            gl.glDeleteShader(fs);
            gl.glDeleteProgram(id);
            return nullptr;
        }
        gl.glBindFragDataLocationIndexed(id, 0, 0, "colour0");
        gl.glBindFragDataLocationIndexed(id, 0, 1, "colour1");
    } else if (gl.glBindFragDataLocation != nullptr) {
        gl.glBindFragDataLocation(id, 0, "colour0");
    }
    gl.glLinkProgram(id);
    gl.glDeleteShader(vs);
    gl.glDeleteShader(fs);
    GLint linked = 0;
    gl.glGetProgramiv(id, GL_LINK_STATUS, &linked);
    if (linked == 0) {
        gl.glDeleteProgram(id);
        return nullptr;
    }

    auto program = std::make_unique<ShaderProgram>();
    ShaderProgram& p = *program;
    p.id = id;
    auto where = [&](const char* name) { return gl.glGetUniformLocation(id, name); };
    p.target_size = where("target_size");
    p.tex = where("tex");
    p.taps = where("taps");
    p.first_pixel = where("first_pixel");
    p.tex_size = where("tex_size");
    p.alpha_surface = where("alpha_surface");
    p.key = where("key");
    p.key_alpha = where("key_alpha");
    p.address = where("address");
    p.plane_u = where("plane_u");
    p.plane_v = where("plane_v");
    p.origin = where("origin");
    p.diffuse = where("diffuse");
    p.plane_r = where("plane_r");
    p.plane_g = where("plane_g");
    p.plane_b = where("plane_b");
    p.plane_a = where("plane_a");
    p.frame_top = where("frame_top");
    p.operands = where("operands");
    p.factors = where("factors");
    gl.glUseProgram(id);
    gl.glUniform1i(p.tex, 0);
    gl.glUniform1i(p.taps, 1);
    gl.glUniform2f(p.target_size, static_cast<float>(width_), static_cast<float>(height_));
    current_ = nullptr;
    ShaderProgram* result = program.get();
    programs_[variant] = std::move(program);
    return result;
}

GlDevice::ShaderProgram* GlDevice::use(unsigned variant) {
    ShaderProgram* program = program_for(variant);
    if (program == nullptr) return nullptr;
    if (program != current_) {
        gl_.glUseProgram(program->id);
        current_ = program;
    }
    if (program->frame_top_value != static_cast<float>(frame_top_)) {
        gl_.glUniform1f(program->frame_top, static_cast<float>(frame_top_));
        // The value lives in the program object; remember what it holds.
        program->frame_top_value = static_cast<float>(frame_top_);
    }
    return program;
}

// ---------------------------------------------------------------------------
// A fresh device: Direct3D 7's default states, the whole back buffer as the
// viewport, no texture, no scene.
void GlDevice::reset_states() {
    states_.reset();
    viewport_ = Viewport{
        0, 0, static_cast<std::uint32_t>(width_), static_cast<std::uint32_t>(height_), 0.0f, 1.0f};
    texture_.reset();
    in_scene_ = false;
}

bool GlDevice::create() {
    if (device_) return true;
    reset_states();
    device_ = true;
    return true;
}

bool GlDevice::begin_scene() {
    if (!device_ || in_scene_) return false;
    in_scene_ = true;
    return true;
}

void GlDevice::end_scene() { in_scene_ = false; }

void GlDevice::set_render_state(std::uint32_t state, std::uint32_t value) {
    states_.set_render_state(state, value);
}

void GlDevice::set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                       std::uint32_t value) {
    states_.set_stage_state(stage, state, value);
}

void GlDevice::set_viewport(const Viewport& viewport) { viewport_ = viewport; }

void GlDevice::set_texture(std::uint32_t stage, TextureHandle texture) {
    if (device_ && stage == 0) texture_ = textures_.find(texture);
}

GlDevice::Clip GlDevice::clip_rect() const { return viewport_pixels(viewport_, width_, height_); }

// The GL row of the back buffer's top edge. The back buffer sits at the top
// left of the drawable: GL counts rows from the bottom, the device from the
// top, and a drawable of another height (a window the desktop made smaller)
// must not move the picture.
int GlDevice::frame_top() {
    int h = context_->drawable_height();
    if (h <= 0) h = height_;
    if (h != frame_top_) {
        frame_top_ = h;
        gl_.glViewport(0, h - height_, width_, height_);
    }
    return h;
}

void GlDevice::scissor(int x0, int y0, int x1, int y1) {
    const int top = frame_top();
    gl_.glScissor(x0, top - y1, std::max(x1 - x0, 0), std::max(y1 - y0, 0));
}

void GlDevice::clear(std::uint32_t flags, std::uint32_t colour, float, std::uint32_t) {
    if (!device_ || (flags & D3DCLEAR_TARGET) == 0) return;
    Clip c = clip_rect();
    if (c.x0 >= c.x1 || c.y0 >= c.y1) return;
    scissor(c.x0, c.y0, c.x1, c.y1);
    gl_.glClearColor(static_cast<float>((colour >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((colour >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(colour & 0xFF) / 255.0f, 1.0f);
    gl_.glClear(GL_COLOR_BUFFER_BIT);
}

void GlDevice::fill(std::uint32_t rgb) {
    scissor(0, 0, width_, height_);
    gl_.glClearColor(static_cast<float>((rgb >> 16) & 0xFF) / 255.0f,
                     static_cast<float>((rgb >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(rgb & 0xFF) / 255.0f, 1.0f);
    gl_.glClear(GL_COLOR_BUFFER_BIT);
}

void GlDevice::present() { context_->swap(); }

bool GlDevice::read_back(std::vector<std::uint32_t>& pixels, int& width, int& height) {
    const int top = frame_top();
    width = width_;
    height = height_;
    const auto w = static_cast<std::size_t>(width_);
    const auto h = static_cast<std::size_t>(height_);
    scratch_.assign(w * h, 0u);
    gl_.glReadBuffer(GL_BACK);
    gl_.glReadPixels(0, top - height_, width_, height_, kTexelOrder, GL_UNSIGNED_BYTE,
                     scratch_.data());
    pixels.resize(w * h);
    // GL hands the rows bottom first.
    for (std::size_t y = 0; y < h; ++y) {
        const std::uint32_t* src = scratch_.data() + (h - 1 - y) * w;
        std::uint32_t* dst = pixels.data() + y * w;
        for (std::size_t x = 0; x < w; ++x) {
            const std::uint32_t texel = src[x];
            dst[x] = kOpenGlEs
                         ? ((texel & 0xFFu) << 16) | (texel & 0xFF00u) | ((texel >> 16) & 0xFFu)
                         : texel & 0x00FFFFFFu;
        }
    }
    return true;
}

// --- textures: memory the core fills, uploaded when first drawn after a change

void GlDevice::set_default_colour_key(std::uint32_t rgb) { textures_.set_default_colour_key(rgb); }

TextureHandle GlDevice::texture_create(int number, int width, int height, bool alpha) {
    const bool replaced = textures_.at(number) != nullptr;
    TextureHandle handle = textures_.create(number, width, height, alpha);
    if (replaced) forget_released();
    return handle;
}

bool GlDevice::texture_lock(TextureHandle texture, LockedSurface& out) {
    return textures_.lock(texture, out);
}

void GlDevice::texture_unlock(TextureHandle texture) { textures_.unlock(texture); }

void GlDevice::texture_set_colour_key(TextureHandle texture, std::uint32_t key) {
    textures_.set_colour_key(texture, key);
}

void GlDevice::texture_free(int number) {
    if (textures_.free(number)) forget_released();
}

// Drops the uploads of textures nothing holds any longer (the one still
// bound stays until another is bound).
void GlDevice::forget_released() {
    for (auto it = cache_.begin(); it != cache_.end();) {
        if (it->second.owner.expired()) {
            gl_.glDeleteTextures(1, &it->second.name);
            it = cache_.erase(it);
        } else {
            ++it;
        }
    }
}

// Uploads the surface when it is new or was written since, and binds it.
bool GlDevice::bind_texture(const SoftwareTexture* surface) {
    if (surface == nullptr || surface->width > max_texture_size_ ||
        surface->height > max_texture_size_)
        return false;
    auto it = cache_.find(surface);
    if (it != cache_.end() && it->second.owner.expired()) {
        // A released texture whose address came back for a new one.
        gl_.glDeleteTextures(1, &it->second.name);
        cache_.erase(it);
        it = cache_.end();
    }
    if (it == cache_.end()) {
        CachedTexture entry;
        entry.owner = texture_;
        gl_.glGenTextures(1, &entry.name);
        entry.version = surface->version + 1;  // forces the first upload
        it = cache_.emplace(surface, entry).first;
        gl_.glBindTexture(GL_TEXTURE_2D, entry.name);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        gl_.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    } else {
        gl_.glBindTexture(GL_TEXTURE_2D, it->second.name);
    }
    if (it->second.version != surface->version) {
        // X8R8G8B8 in memory is B, G, R, X bytes: GL's BGRA order. The top
        // byte goes up as it is; the shader decides what it means.
        gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, surface->width, surface->height, 0,
                         kTexelOrder, GL_UNSIGNED_BYTE, surface->texels.data());
        it->second.version = surface->version;
    }
    return true;
}

void GlDevice::resolve(Pipeline& pipe) const {
    pipe.surface = texture_.get();
    resolve_stage(states_, pipe.surface, pipe);
}

// The blender settings of one draw call and the switches its variants share.
unsigned GlDevice::prepare(const Pipeline& pipe) {
    const GlApi& gl = gl_;
    textured_ = pipe.surface != nullptr && bind_texture(pipe.surface);

    // The source term is made exact in the shader whenever it does not need
    // the destination; the blender then only adds destination x factor,
    // which it rounds the same way in 8 bits.
    OutputMode mode = kPlain;
    GLenum src = gl_factor(pipe.src), dst = gl_factor(pipe.dst);
    if (!needs_destination(pipe.src)) {
        if (needs_destination(pipe.dst) || pipe.dst == kZero || pipe.dst == kOne ||
            pipe.dst == kSrcAlpha || pipe.dst == kInvSrcAlpha) {
            mode = kPremultipliedAlpha;
            src = GL_ONE;
        } else if (dual_source_) {
            mode = kPremultipliedDual;
            src = GL_ONE;
            dst = kSecondSourceColour;
        }
    }
    if (!pipe.blending || (src == GL_ONE && dst == GL_ZERO)) {
        gl.glDisable(GL_BLEND);
    } else {
        gl.glEnable(GL_BLEND);
        gl.glBlendEquation(GL_FUNC_ADD);
        gl.glBlendFunc(src, dst);
    }

    unsigned variant = static_cast<unsigned>(mode) << kVariantModeShift;
    if (textured_) {
        variant |= kVariantTextured;
        if (pipe.keyed) variant |= kVariantKeyed;
        auto clamped = [](std::uint32_t m) { return m != 1 && m != 2; };
        if (clamped(pipe.address_u) && clamped(pipe.address_v)) variant |= kVariantClamped;
    }
    return variant;
}

void GlDevice::set_pipeline_uniforms(const Pipeline& pipe, const ShaderProgram& p) {
    const GlApi& gl = gl_;
    if (textured_) {
        const SoftwareTexture& s = *pipe.surface;
        gl.glUniform2i(p.tex_size, s.width, s.height);
        gl.glUniform1i(p.alpha_surface, s.alpha ? 1 : 0);
        gl.glUniform4f(p.key, static_cast<float>((pipe.key >> 16) & 0xFF),
                       static_cast<float>((pipe.key >> 8) & 0xFF),
                       static_cast<float>(pipe.key & 0xFF), static_cast<float>(pipe.key >> 24));
        gl.glUniform1i(p.key_alpha, s.alpha ? 1 : 0);
        auto mode = [](std::uint32_t m) { return static_cast<int>(m == 1 || m == 2 ? m : 3); };
        gl.glUniform2i(p.address, mode(pipe.address_u), mode(pipe.address_v));
    }
    gl.glUniform4i(p.operands, pipe.colour_a, pipe.colour_b, pipe.alpha_a, pipe.alpha_b);
    gl.glUniform2i(p.factors, pipe.src, pipe.dst);
}

void GlDevice::submit(const float* positions, int vertex_count) {
    gl_.glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, 0, positions);
    gl_.glDrawArrays(GL_TRIANGLES, 0, vertex_count);
}

void GlDevice::draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                              const ScreenVertex* vertices, std::uint32_t count, std::uint32_t) {
    if (!device_ || !in_scene_ || primitive != D3DPT_TRIANGLELIST || fvf != kScreenVertexFvf ||
        vertices == nullptr)
        return;
    Pipeline pipe;
    resolve(pipe);
    Clip clip = clip_rect();
    if (clip.x0 >= clip.x1 || clip.y0 >= clip.y1) return;
    scissor(clip.x0, clip.y0, clip.x1, clip.y1);
    const unsigned variant = prepare(pipe);

    std::uint32_t i = 0;
    for (; i + 6 <= count; i += 6) {
        if (draw_as_rectangle(pipe, variant, clip, vertices + i)) continue;
        draw_triangle(pipe, variant, vertices[i], vertices[i + 1], vertices[i + 2]);
        draw_triangle(pipe, variant, vertices[i + 3], vertices[i + 4], vertices[i + 5]);
    }
    for (; i + 3 <= count; i += 3)
        draw_triangle(pipe, variant, vertices[i], vertices[i + 1], vertices[i + 2]);
}

// The texel taps of each covered column and row of a piece of a quad, as the
// software device computes them. The piece is at most the texture size
// limit on each side (draw_as_rectangle cuts it so).
void GlDevice::upload_taps(const Pipeline& pipe, const RectangleTexels& map,
                           const PixelRect& pixels) {
    const int columns = pixels.x1 - pixels.x0, rows = pixels.y1 - pixels.y0;
    const int size = std::max(columns, rows);
    static_assert(sizeof(AxisTap) == 4 * sizeof(std::int32_t));
    taps_.assign(static_cast<std::size_t>(size) * 2, AxisTap{0, 0, 0, 0});
    fill_axis_taps(taps_.data(), map.u, pixels.x0, columns, pipe.surface->width, pipe.address_u,
                   map.linear);
    fill_axis_taps(taps_.data() + size, map.v, pixels.y0, rows, pipe.surface->height,
                   pipe.address_v, map.linear);
    gl_.glActiveTexture(GL_TEXTURE1);
    gl_.glBindTexture(GL_TEXTURE_2D, taps_texture_);
    gl_.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA32I, size, 2, 0, GL_RGBA_INTEGER, GL_INT,
                     taps_.data());
    gl_.glActiveTexture(GL_TEXTURE0);
}

// The renderer's quad: covered pixels are worked out exactly as the software
// device does, and GL is handed that rectangle of whole pixels, so no pixel
// centre ever lies on an edge for GL's own fill rule to decide.
bool GlDevice::draw_as_rectangle(const Pipeline& pipe, unsigned variant, const Clip& clip,
                                 const ScreenVertex* v) {
    QuadRect rect;
    switch (rectangle_of(v, pipe, clip, rect)) {
        case QuadShape::other:
            return false;
        case QuadShape::invisible:
            return true;
        case QuadShape::rectangle:
            break;
    }
    const auto [px0, py0, px1, py1] = rect.pixels;
    if (px0 >= px1 || py0 >= py1) return true;

    RectangleTexels map{AxisMap{rect.x1, rect.x2 - rect.x1, 0, 1},
                        AxisMap{rect.y1, rect.y2 - rect.y1, 0, 1}, false};
    if (textured_) {
        map = rectangle_texels(v, rect, *pipe.surface, pipe);
        variant = (variant & ~kVariantClamped) | kVariantTabled;
    }
    const bool linear = map.linear;
    const ShaderProgram* program = use(variant | (linear ? kVariantFiltered : 0u));
    if (program == nullptr) return true;
    const GlApi& gl = gl_;
    set_pipeline_uniforms(pipe, *program);
    const std::uint32_t diffuse = v[0].diffuse;
    gl.glUniform4f(program->diffuse, static_cast<float>((diffuse >> 16) & 0xFF),
                   static_cast<float>((diffuse >> 8) & 0xFF), static_cast<float>(diffuse & 0xFF),
                   static_cast<float>(diffuse >> 24));
    gl.glUniform2f(program->origin, v[0].x, v[0].y);
    gl.glUniform4f(program->plane_u, static_cast<float>(map.u.base), static_cast<float>(map.u.span),
                   0.0f, static_cast<float>(map.u.length));
    gl.glUniform4f(program->plane_v, static_cast<float>(map.v.base), 0.0f,
                   static_cast<float>(map.v.span), static_cast<float>(map.v.length));
    // The table of taps is a texture: a quad wider or taller than the
    // texture size limit (a display wider than the limit) is drawn in
    // pieces, each with its own table. The taps of a column do not depend on
    // the piece it falls in, so the pieces join without a seam.
    const int piece = textured_ ? std::max(max_texture_size_, 1) : std::max(px1 - px0, py1 - py0);
    for (int y = py0; y < py1; y += piece) {
        for (int x = px0; x < px1; x += piece) {
            const PixelRect part{x, y, std::min(x + piece, px1), std::min(y + piece, py1)};
            if (textured_) upload_taps(pipe, map, part);
            gl.glUniform2i(program->first_pixel, part.x0, part.y0);
            const auto l = static_cast<float>(part.x0), r = static_cast<float>(part.x1);
            const auto t = static_cast<float>(part.y0), bt = static_cast<float>(part.y1);
            const float positions[12] = {l, t, r, t, l, bt, r, t, r, bt, l, bt};
            submit(positions, 6);
        }
    }
    return true;
}

// Any other triangle: GL covers it (shifted by half a pixel so that GL's
// pixel centres fall on the device's integer coordinates) and the shader
// evaluates the same attribute planes as the software device.
void GlDevice::draw_triangle(const Pipeline& pipe, unsigned variant, const ScreenVertex& va,
                             const ScreenVertex& vb, const ScreenVertex& vc) {
    Triangle tri;
    if (!triangle_of(va, vb, vc, pipe.cull, tri)) return;
    const ScreenVertex* const* v = tri.v;
    const double area = tri.area;

    Plane pu{0, 0, 0}, pv{0, 0, 0};
    bool linear = false;
    if (textured_) {
        pu = tri.plane_u(pipe.surface->width);
        pv = tri.plane_v(pipe.surface->height);
        linear = tri.linear(pu, pv, pipe);
    }
    const bool flat = v[0]->diffuse == v[1]->diffuse && v[0]->diffuse == v[2]->diffuse;
    const ShaderProgram* program =
        use(variant | (linear ? kVariantFiltered : 0u) | (flat ? 0u : kVariantGouraud));
    if (program == nullptr) return;
    const GlApi& gl = gl_;
    set_pipeline_uniforms(pipe, *program);
    auto upload = [&](int location, const Plane& p) {
        gl.glUniform4f(location, static_cast<float>(p.f0), static_cast<float>(p.gx),
                       static_cast<float>(p.gy), static_cast<float>(area));
    };
    gl.glUniform2f(program->origin, v[0]->x, v[0]->y);
    upload(program->plane_u, pu);
    upload(program->plane_v, pv);
    const std::uint32_t d0 = v[0]->diffuse;
    gl.glUniform4f(program->diffuse, static_cast<float>((d0 >> 16) & 0xFF),
                   static_cast<float>((d0 >> 8) & 0xFF), static_cast<float>(d0 & 0xFF),
                   static_cast<float>(d0 >> 24));
    if (!flat) {
        auto channel = [&](int shift) {
            return tri.plane((v[0]->diffuse >> shift) & 0xFF, (v[1]->diffuse >> shift) & 0xFF,
                             (v[2]->diffuse >> shift) & 0xFF);
        };
        upload(program->plane_r, channel(16));
        upload(program->plane_g, channel(8));
        upload(program->plane_b, channel(0));
        upload(program->plane_a, channel(24));
    }
    // Shifted by half a pixel, GL's pixel centres fall on the device's
    // integer coordinates; GL's own fill rule settles pixels on an edge.
    float positions[6];
    for (int k = 0; k < 3; ++k) {
        positions[2 * k] = v[k]->x + 0.5f;
        positions[2 * k + 1] = v[k]->y + 0.5f;
    }
    submit(positions, 3);
}

}  // namespace cw::gl
