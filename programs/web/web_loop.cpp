// The frame loop as the browser runs it: requestAnimationFrame calls frame(),
// which runs the program's step once its slot has come. A step's own pacing
// then finds its time there or sleeps the last few milliseconds on the
// program's clock (web_platform.cpp), so nothing ever waits inside the page.
#include <emscripten.h>

#include <cstdint>
#include <memory>
#include <vector>

#include "config/ini.h"
#include "programs/web/web_loop.h"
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
    ProgramRun run;
    bool virtual_clock;
    bool ended = false;
    bool drawn = false;
    WebPlatform::PageGeometry seen{};  // the page as the program last took it
};

// Whether the settings (the query string ahead of the site's settings.ini)
// give `key` at all: a key that is not there answers each of two defaults.
bool setting_given(Program& p, const char* key) {
    ini_open(p, "settings.ini");
    const bool given = ini_read_int(p, key, 1) == ini_read_int(p, key, 2);
    ini_close(p);
    return given;
}

// On the web the program's window is the page: the largest picture of its
// shape within the page's device pixels, unless the settings ask for a
// window of their own, which the page then holds at most. The keys the page
// keeps from the browser are the program's.
void begin_page(PageLoop& loop) {
    Program& p = *loop.program;
    loop.seen = loop.web.page_geometry();
    p.host.window_fills_room = !setting_given(p, "Windowwidth");
    loop.run.set_window_room(loop.seen.page_width, loop.seen.page_height);
    std::vector<int> keys = {kEscapeKey};
    for (std::int32_t key : {p.input.Key1, p.input.Key2, p.input.KeyLeft, p.input.KeyRight,
                             p.input.KeyUp, p.input.KeyDown})
        if (key > 0 && key < 256) keys.push_back(key);
    loop.web.take_keys(keys, kAltKeys);
}

// The page resized, the screen turned or the pixel ratio changed: once it
// has settled (or at once when the full screen was just left, whose window
// opens now), the program takes the new sizes.
void follow_page(PageLoop& loop, bool now) {
    const WebPlatform::PageGeometry g = loop.web.page_geometry();
    if (!now && g.settled_ms < kSettleMs) return;
    if (g.page_width != loop.seen.page_width || g.page_height != loop.seen.page_height)
        loop.run.set_window_room(g.page_width, g.page_height);
    if (g.screen_width != loop.seen.screen_width || g.screen_height != loop.seen.screen_height)
        loop.run.request(HostRequest::desktop_changed);
    loop.seen = g;
}

// One step; false once the program has ended.
bool step(PageLoop& loop) {
    // The browser's own way out of the full screen (Escape, a gesture) is
    // the toggle back to the window, as a click would be.
    const bool left = loop.web.take_fullscreen_left();
    follow_page(loop, left);
    if (left) loop.run.request(HostRequest::leave_fullscreen);
    // A lost WebGL context takes the textures with it: the display is
    // opened afresh and the art makes them again.
    if (loop.web.take_context_lost()) loop.run.request(HostRequest::reopen_display);
    const StepResult result = loop.run.step();
    if (!loop.drawn && loop.run.drew()) {
        loop.drawn = true;
        loop.web.first_frame_drawn();
    }
    if (!result.ended) return true;
    loop.web.program_ended(loop.run.finish());
    return false;
}

void frame(void* argument) {
    PageLoop& loop = *static_cast<PageLoop*>(argument);
    if (loop.ended) return;
    const double started = emscripten_get_now();
    for (int steps = 0;; ++steps) {
        if (loop.virtual_clock) {
            if (emscripten_get_now() - started > kVirtualFrameBudgetMs) break;
        } else if (steps == kStepsPerFrame || loop.web.ahead_ms() > kEarlyMs ||
                   loop.run.wait_ms() > kEarlyMs) {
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
    auto program = std::make_unique<Program>(&platform);
    ProgramRun run(*program);
    auto* loop = new PageLoop{web, std::move(program), run, virtual_clock};
    loop->run.start();
    begin_page(*loop);
    emscripten_set_main_loop_arg(&frame, loop, 0, 0);
}

}  // namespace cw::web
