// Services of the web platform that are not the display, input or files: start
// and end, the desktop (the screen), the clock, the cursor, the message line,
// the seed and the window (the page itself).
#include "platform/web/web_platform.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>

#include "platform/gl/gl_device.h"
#include "platform/key_positions.h"
#include "platform/splitmix64.h"

namespace cw::web {

namespace {

EM_JS(void, cw_js_start, (), { CW.start(); });
EM_JS(void, cw_js_take_keys, (const int* alone, int alone_count, const int* alt, int alt_count), {
    CW.takeKeys(Array.from(HEAP32.subarray(alone >> 2, (alone >> 2) + alone_count)),
                Array.from(HEAP32.subarray(alt >> 2, (alt >> 2) + alt_count)));
});
EM_JS(void, cw_js_geometry, (int* sizes, double* settled), {
    var g = CW.geometry();
    for (var i = 0; i < 4; ++i) HEAP32[(sizes >> 2) + i] = g[i];
    HEAPF64[settled >> 3] = g[4];
});
EM_JS(void, cw_js_drawn, (), { CW.drawn(); });
EM_JS(void, cw_js_add_code, (const char* code, int dik), { CW.codes[UTF8ToString(code)] = dik; });
EM_JS(double, cw_js_now, (), { return performance.now(); });
EM_JS(void, cw_js_screen_size, (int* width, int* height), {
    var size = CW.screenSize();
    HEAP32[width >> 2] = size[0];
    HEAP32[height >> 2] = size[1];
});
EM_JS(void, cw_js_cursor, (int visible), { CW.stage.style.cursor = visible ? "" : "none"; });
EM_JS(void, cw_js_say, (const char* text), { CW.say(UTF8ToString(text)); });
EM_JS(void, cw_js_ended, (int code), { CW.ended(code); });
EM_JS(void, cw_js_random, (std::uint32_t * words), {
    var a = new Uint32Array(2);
    crypto.getRandomValues(a);
    HEAPU32[words >> 2] = a[0];
    HEAPU32[(words >> 2) + 1] = a[1];
});
EM_JS(int, cw_js_page_visible, (), { return document.hidden ? 0 : 1; });

}  // namespace

WebPlatform::WebPlatform() = default;

WebPlatform::~WebPlatform() {
    if (started_) end_services();
}

const char* WebPlatform::engine_name() const {
    return gl_ ? "WebGL 2" : software_ ? "2D canvas" : "";
}

void WebPlatform::start_services() {
    if (started_) return;
    started_ = true;
    cw_js_start();
    for (const KeyPosition& key : kKeyPositions)
        if (key.code != nullptr) cw_js_add_code(key.code, key.dik);
}

void WebPlatform::end_services() {
    if (!started_) return;
    display_close();
    window_close();
    for (PlatformFile* file : std::set<PlatformFile*>(files_)) file_close(file);
    started_ = false;
}

// The page stays; the program in it ends, and the page says so.
void WebPlatform::program_ended(int code) { cw_js_ended(code); }

void WebPlatform::desktop_size(int& width, int& height) { cw_js_screen_size(&width, &height); }

void WebPlatform::take_keys(const std::vector<int>& alone, const std::vector<int>& with_alt) {
    cw_js_take_keys(alone.data(), static_cast<int>(alone.size()), with_alt.data(),
                    static_cast<int>(with_alt.size()));
}

WebPlatform::PageGeometry WebPlatform::page_geometry() {
    int sizes[4] = {0, 0, 0, 0};
    double settled = 0;
    cw_js_geometry(sizes, &settled);
    return PageGeometry{sizes[0], sizes[1], sizes[2], sizes[3], settled};
}

void WebPlatform::first_frame_drawn() { cw_js_drawn(); }

// A browser has no desktop composition to switch.
bool WebPlatform::composition_load() { return false; }
bool WebPlatform::composition_has_switch() { return false; }
void WebPlatform::composition_enable(bool) {}
void WebPlatform::composition_free() {}

// ---------------------------------------------------------------------------
// A sleep inside a step cannot block the page: it moves the program's clock
// on instead, and the frame loop holds the next step until real time has
// caught up (ahead_ms).
double WebPlatform::now_ms() { return std::max(cw_js_now(), sleep_until_ms_); }

double WebPlatform::ahead_ms() { return sleep_until_ms_ - cw_js_now(); }

std::uint32_t WebPlatform::clock_ms() {
    return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now_ms()));
}

void WebPlatform::sleep_ms(std::uint32_t ms) { sleep_until_ms_ = now_ms() + ms; }

void WebPlatform::timer_begin_period(std::uint32_t) {}
void WebPlatform::timer_end_period(std::uint32_t) {}

// ---------------------------------------------------------------------------
void WebPlatform::set_cursor_visible(bool visible) {
    if (started_) cw_js_cursor(visible ? 1 : 0);
}

void WebPlatform::message_box(const char*, const char* text) { cw_js_say(text); }

std::uint64_t WebPlatform::random_seed() {
    std::uint32_t words[2] = {0, 0};
    cw_js_random(words);
    return mix64((std::uint64_t{words[0]} << 32) ^ words[1] ^
                 static_cast<std::uint64_t>(cw_js_now() * 1000.0));
}

// ---------------------------------------------------------------------------
// The program's window is the page: it has no frame, no title of its own (the
// page's is Chromaweave) and no close box.
void WebPlatform::window_open(int, int, const char*) { window_ = true; }
void WebPlatform::window_close() { window_ = false; }
WindowEvent WebPlatform::window_fetch_event() { return WindowEvent::none; }
bool WebPlatform::window_is_foreground() { return window_ && cw_js_page_visible() != 0; }

}  // namespace cw::web
