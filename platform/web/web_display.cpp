// The display: a new canvas at the size asked for, in the page or on the
// full-screen stage, with WebGL 2 or the software device drawing it.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <memory>
#include <new>
#include <utility>

#include "platform/gl/cpu_rasteriser.h"
#include "platform/gl/gl_device.h"
#include "platform/web/web_platform.h"

namespace cw::web {

namespace {

// A WebGL context that is lost this many times is not asked for again: the
// software device draws from then on.
constexpr int kContextLossesTolerated = 3;

EM_JS(int, cw_js_open_canvas, (int width, int height, int fullscreen),
      { return CW.openCanvas(width, height, !!fullscreen); });
EM_JS(void, cw_js_close_canvas, (), { CW.closeCanvas(); });
EM_JS(int, cw_js_can_2d, (), { return CW.can2d(); });
EM_JS(void, cw_js_present_2d, (const void* pixels, int width, int height),
      { CW.present2d(pixels, width, height); });
EM_JS(int, cw_js_take_fullscreen_left, (), {
    var left = CW.leftFullscreen;
    CW.leftFullscreen = false;
    if (left) CW.wantFullscreen = false;
    return left ? 1 : 0;
});
EM_JS(int, cw_js_page_shown, (), { return document.hidden ? 0 : 1; });
EM_JS(void, cw_js_drawing_buffer, (int* width, int* height), {
    var size = CW.drawingBuffer();
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
});
EM_JS(char*, cw_js_webgl_renderer, (), {
    var s = CW.webglRenderer();
    var n = lengthBytesUTF8(s) + 1;
    var p = _malloc(n);
    if (p) stringToUTF8(s, p, n);
    return p;
});
EM_JS(int, cw_js_device_preference, (), { return CW.devicePreference(); });

}  // namespace

// WebGL on the canvas the display opened. The browser shows what was drawn
// when the frame's callback returns, so there is nothing to swap; the drawing
// buffer is kept between frames, as a back buffer is.
class WebGlContext final : public gl::GlContext {
public:
    explicit WebGlContext(EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context) : context_(context) {}
    ~WebGlContext() override { emscripten_webgl_destroy_context(context_); }
    WebGlContext(const WebGlContext&) = delete;
    WebGlContext& operator=(const WebGlContext&) = delete;

    void make_current() override { emscripten_webgl_make_context_current(context_); }
    int drawable_height() override {
        int w = 0, h = 0;
        emscripten_webgl_get_drawing_buffer_size(context_, &w, &h);
        return h;
    }
    void swap() override {}
    bool has_extension(const char*) override { return false; }
    bool lost() const { return emscripten_is_webgl_context_lost(context_) != 0; }

private:
    EMSCRIPTEN_WEBGL_CONTEXT_HANDLE context_;
};

namespace {

std::unique_ptr<gl::GlDevice> create_webgl_device(int width, int height, WebGlContext*& raw) {
    EmscriptenWebGLContextAttributes attributes;
    emscripten_webgl_init_context_attributes(&attributes);
    attributes.majorVersion = 2;
    attributes.minorVersion = 0;
    attributes.alpha = false;
    attributes.depth = false;
    attributes.stencil = false;
    attributes.antialias = false;
    attributes.premultipliedAlpha = false;
    attributes.preserveDrawingBuffer = true;
    attributes.failIfMajorPerformanceCaveat = false;
    const EMSCRIPTEN_WEBGL_CONTEXT_HANDLE handle =
        emscripten_webgl_create_context("#cw-canvas", &attributes);
    if (handle <= 0) return nullptr;
    if (emscripten_webgl_make_context_current(handle) != EMSCRIPTEN_RESULT_SUCCESS) {
        emscripten_webgl_destroy_context(handle);
        return nullptr;
    }
    auto context = std::make_unique<WebGlContext>(handle);
    raw = context.get();
    return gl::GlDevice::create(std::move(context), nullptr, width, height);
}

}  // namespace

// Which device draws, decided once: ?device= in the page's address, else
// WebGL 2 unless it is itself a rasteriser on the CPU (the browser's own
// software GL on a machine or VM without a GPU), where the software device
// draws the same picture for a fraction of the CPU time.
void WebPlatform::choose_device() {
    if (device_chosen_) return;
    device_chosen_ = true;
    char* renderer = cw_js_webgl_renderer();
    webgl_renderer_ = renderer != nullptr ? renderer : "";
    std::free(renderer);
    switch (cw_js_device_preference()) {
        case 1:
            prefer_webgl_ = true;
            why_canvas_ = "";
            break;
        case 2:
            prefer_webgl_ = false;
            why_canvas_ = "?device=canvas";
            break;
        default:
            prefer_webgl_ = !gl::is_cpu_rasteriser(webgl_renderer_.c_str());
            why_canvas_ = "WebGL runs on the CPU: " + webgl_renderer_;
            break;
    }
}

bool WebPlatform::open_display(int width, int height, bool fullscreen) {
    display_close();
    if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
    if (cw_js_open_canvas(width, height, fullscreen ? 1 : 0) == 0) return false;
    choose_device();
    std::string why = why_canvas_;
    if (!prefer_webgl_) {
    } else if (contexts_lost_ >= kContextLossesTolerated) {
        why = "the WebGL context was lost " + std::to_string(contexts_lost_) + " times";
    } else {
        WebGlContext* raw = nullptr;
        gl_ = create_webgl_device(width, height, raw);
        webgl_ = gl_ ? raw : nullptr;
        int buffer_width = 0, buffer_height = 0;
        if (gl_) cw_js_drawing_buffer(&buffer_width, &buffer_height);
        if (!gl_) {
            why = "no WebGL 2";
        } else if (buffer_width != width || buffer_height != height) {
            // Beyond the browser's limits the canvas gets a smaller drawing
            // buffer, which would show a part of the picture: the 2D canvas
            // has no such limit short of memory. Its canvas must be a new one.
            why = "WebGL gives " + std::to_string(buffer_width) + "x" +
                  std::to_string(buffer_height) + " of " + std::to_string(width) + "x" +
                  std::to_string(height);
            gl_.reset();
            webgl_ = nullptr;
            if (cw_js_open_canvas(width, height, fullscreen ? 1 : 0) == 0) return false;
        }
    }
    if (!gl_) {
        try {
            const std::size_t pixels =
                static_cast<std::size_t>(width) * static_cast<std::size_t>(height);
            back_.assign(pixels, 0u);
            rgba_.assign(pixels, 0u);
            if (cw_js_can_2d() != 0)
                software_ = std::make_unique<SoftwareDisplayDevice>(
                    Framebuffer{back_.data(), width, height, width});
        } catch (const std::bad_alloc&) {
            software_.reset();
        }
    }
    if (!gl_ && !software_) {
        display_close();
        return false;
    }
    // The console says what draws, in the desktop program's words, and again
    // whenever that changes.
    const std::string& renderer = webgl_renderer_.empty() && gl_ ? gl_->renderer() : webgl_renderer_;
    const std::string report = gl_ ? "WebGL 2 (" + renderer + ")"
                                   : "the software renderer on a 2D canvas (" + why + ")";
    if (report != reported_device_) {
        reported_device_ = report;
        std::printf("chromaweave: drawing with %s\n", report.c_str());
        std::fflush(stdout);
    }
    fullscreen_ = fullscreen;
    width_ = width;
    height_ = height;
    return true;
}

bool WebPlatform::display_open_windowed(int width, int height) {
    if (!window_) return false;
    return open_display(width, height, false);
}

bool WebPlatform::display_open_fullscreen(int width, int height, int, const char*, int, int) {
    return open_display(width, height, true);
}

void WebPlatform::display_close() {
    gl_.reset();
    webgl_ = nullptr;
    software_.reset();
    std::vector<std::uint32_t>().swap(back_);
    std::vector<std::uint32_t>().swap(rgba_);
    if (width_ != 0) cw_js_close_canvas();
    width_ = height_ = 0;
    fullscreen_ = false;
}

void WebPlatform::display_clear(std::uint32_t rgb) {
    if (gl_) gl_->fill(rgb);
    if (software_) software_->fill(rgb);
}

void WebPlatform::display_present() {
    if (gl_) {
        gl_->present();
        return;
    }
    if (!software_) return;
    software_->flush();
    // 0x00RRGGBB to the R, G, B, A bytes of ImageData.
    for (std::size_t i = 0; i < back_.size(); ++i) {
        const std::uint32_t p = back_[i];
        rgba_[i] = 0xFF000000u | ((p & 0xFFu) << 16) | (p & 0xFF00u) | ((p >> 16) & 0xFFu);
    }
    cw_js_present_2d(rgba_.data(), width_, height_);
}

// The full screen keeps the activation while the page is shown; a hidden tab
// is the focus lost.
bool WebPlatform::display_is_active() { return (gl_ || software_) && cw_js_page_shown() != 0; }

// A page cannot minimise its browser.
void WebPlatform::display_send_minimise() {}

Device* WebPlatform::display_device() {
    if (gl_) return gl_.get();
    return software_.get();
}

bool WebPlatform::take_fullscreen_left() { return cw_js_take_fullscreen_left() != 0; }

bool WebPlatform::take_context_lost() {
    if (!gl_ || webgl_ == nullptr || !webgl_->lost()) return false;
    ++contexts_lost_;
    return true;
}

}  // namespace cw::web
