// The frame loop as the browser runs it: requestAnimationFrame calls frame(),
// which runs the program's step once its slot has come. A step's own pacing
// then finds its time there or sleeps the last few milliseconds on the
// program's clock (web_platform.cpp), so nothing ever waits inside the page.
#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

#include "config/ini.h"
#include "platform/web/page_fit.h"
#include "platform/web/web_platform.h"
#include "shell/display.h"
#include "shell/program.h"
#include "shell/shell.h"

namespace cw::web {

namespace {

// A step may start this much before its slot; its pacing covers the rest.
// Animation frames come every 16.7 ms at 60 Hz, the steps every 16 ms.
constexpr double kEarlyMs = 4.0;
// At most this many steps to an animation frame: with frame skipping a
// paced step and the unpaced one after it.
constexpr int kStepsPerFrame = 2;
// On the virtual clock, steps run for this long in each animation frame.
constexpr double kVirtualFrameBudgetMs = 30.0;

// A page's size settles for this long before the display is opened again at
// it: a window dragged to a new size sends a resize every frame.
constexpr double kSettleMs = 150.0;

// Scan codes of the keys the program acts on whatever it is bound to, and
// those it acts on with Alt held (Return, Tab, F4).
constexpr int kEscapeKey = 0x01;
const std::vector<int> kAltKeys = {0x1C, 0x0F, 0x3E};

struct PageLoop {
    WebPlatform& web;
    std::unique_ptr<Program> program;
    bool virtual_clock;
    bool ended = false;
    bool drawn = false;
    // The settings' Windowwidth, where they give one: a window of that size
    // at most; else the window is the page's.
    bool window_asked = false;
    std::int32_t asked_window_width = 0;
    // Fullscreenwidth is 0: the full screen is the screen, turned or not.
    bool fullscreen_follows_screen = false;
    WebPlatform::PageGeometry applied;
};

// A setting as settings.ini (the query string ahead of the site's file)
// gives it.
std::int32_t read_setting(Program& p, const char* key, std::int32_t default_value) {
    ini_open(p, "settings.ini");
    const std::int32_t value = ini_read_int(p, key, default_value);
    ini_close(p);
    return value;
}

// Whether the settings give `key` at all: a key that is not there answers
// each of two defaults.
bool setting_given(Program& p, const char* key) {
    return read_setting(p, key, 1) == read_setting(p, key, 2);
}

// The display's sizes from the page: the window the largest of the picture's
// shape within the page's device pixels (or the settings' window where that
// is smaller), the full screen the screen's size. True when the open
// display's size is no longer what they ask for.
bool fit_to_page(PageLoop& loop, const WebPlatform::PageGeometry& g) {
    Program& p = *loop.program;
    DisplayState& d = p.display;
    loop.applied = g;
    const std::int32_t old_window = d.window_width;
    const std::int32_t old_width = d.fullscreen_width, old_height = d.fullscreen_height;
    const float old_aspect = d.display_aspect;
    if (g.screen_width > 0 && g.screen_height > 0) {
        d.desktop_width = g.screen_width;
        d.desktop_height = g.screen_height;
        if (loop.fullscreen_follows_screen) {
            d.fullscreen_width = g.screen_width;
            d.fullscreen_height = g.screen_height;
        }
    }
    compute_display_geometry(p);
    // A page of no size (a hidden frame) keeps the window it has.
    const std::int32_t fitted = fitted_window_width(g.page_width, g.page_height, d.internal_aspect);
    if (fitted > 0 && p.shell.windowed != 0) {
        if (!loop.window_asked) {
            d.window_width = fitted;
        } else if (loop.asked_window_width > 0) {
            // Beyond the page's pixels a window would only be shrunk to fit.
            d.window_width = std::min(loop.asked_window_width, fitted);
        }
    }
    if (p.shell.windowed != 0) return d.window_width != old_window;
    return d.fullscreen_width != old_width || d.fullscreen_height != old_height ||
           d.display_aspect != old_aspect;
}

void begin_page(PageLoop& loop) {
    Program& p = *loop.program;
    loop.window_asked = setting_given(p, "Windowwidth");
    loop.asked_window_width = p.display.window_width;
    loop.fullscreen_follows_screen = read_setting(p, "Fullscreenwidth", 0) == 0;
    fit_to_page(loop, loop.web.page_geometry());
    std::vector<int> keys = {kEscapeKey};
    for (std::int32_t key : {p.input.Key1, p.input.Key2, p.input.KeyLeft, p.input.KeyRight,
                             p.input.KeyUp, p.input.KeyDown})
        if (key > 0 && key < 256) keys.push_back(key);
    loop.web.take_keys(keys, kAltKeys);
}

// Before a step: a toggle about to open the other display takes the page's
// sizes as they are now; an open display follows the page once its size has
// settled.
void follow_page(PageLoop& loop) {
    Program& p = *loop.program;
    const WebPlatform::PageGeometry g = loop.web.page_geometry();
    const bool moved = g.page_width != loop.applied.page_width ||
                       g.page_height != loop.applied.page_height ||
                       g.screen_width != loop.applied.screen_width ||
                       g.screen_height != loop.applied.screen_height;
    if (p.shell.display_request == 1) {
        fit_to_page(loop, g);
    } else if (moved && g.settled_ms >= kSettleMs && p.shell.display_request == 3) {
        if (fit_to_page(loop, g)) reopen_display(p, false);
    }
}

// One step; false once the program has ended.
bool step(PageLoop& loop) {
    Program& p = *loop.program;
    try {
        // The browser's own way out of the full screen (Escape, a gesture)
        // is the toggle back to the window, as a click would be.
        if (loop.web.take_fullscreen_left() && p.shell.windowed == 0 && p.host.toggle)
            p.shell.display_request = 1;
        // A lost WebGL context takes the textures with it: the display is
        // opened afresh and the art makes them again.
        if (loop.web.take_context_lost() && p.shell.display_request == 3) reopen_display(p, false);
        follow_page(loop);
        run_frame(p);
        if (!loop.drawn && p.shell.device_ready == 1 && p.shell.render_this_frame == 1) {
            loop.drawn = true;
            loop.web.first_frame_drawn();
        }
        if (p.shell.quit_requested != 0) {
            shut_down_program(p);
            end_process(p);
        }
    } catch (const ProcessExit&) {
        return false;
    }
    return true;
}

void frame(void* argument) {
    PageLoop& loop = *static_cast<PageLoop*>(argument);
    if (loop.ended) return;
    const double started = emscripten_get_now();
    for (int steps = 0;; ++steps) {
        if (loop.virtual_clock) {
            if (emscripten_get_now() - started > kVirtualFrameBudgetMs) break;
        } else if (steps == kStepsPerFrame || loop.web.ahead_ms() > kEarlyMs ||
                   next_step_wait_ms(*loop.program) > kEarlyMs) {
            break;
        }
        if (!step(loop)) {
            loop.ended = true;
            emscripten_cancel_main_loop();
            return;
        }
    }
}

}  // namespace

void run_in_page(WebPlatform& web, Platform& platform, bool virtual_clock) {
    // The loop lives as long as the page.
    auto* loop = new PageLoop{web, std::make_unique<Program>(&platform), virtual_clock, false, false, false, 0, false, {}};
    try {
        start_program(*loop->program);
        begin_page(*loop);
    } catch (const ProcessExit&) {
        return;
    }
    emscripten_set_main_loop_arg(&frame, loop, 0, 0);
}

}  // namespace cw::web
