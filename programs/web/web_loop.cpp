// The frame loop as the browser runs it: requestAnimationFrame calls frame(),
// which runs the program's step once its slot has come. A step's own pacing
// then finds its time there or sleeps the last few milliseconds on the
// program's clock (web_platform.cpp), so nothing ever waits inside the page.
#include <emscripten.h>

#include <memory>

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

// The page notes when the first picture was drawn (performance.now(), from
// the start of the page's loading).
EM_JS(void, cw_js_first_frame, (),
      { document.documentElement.dataset.firstFrame = String(performance.now()); });

struct PageLoop {
    WebPlatform& web;
    std::unique_ptr<Program> program;
    ProgramRun run;
    bool virtual_clock;
    bool ended = false;
    bool drawn = false;
};

// One step; false once the program has ended.
bool step(PageLoop& loop) {
    // The browser's own way out of the full screen (Escape, a gesture) is
    // the toggle back to the window, as a click would be.
    if (loop.web.take_fullscreen_left()) loop.run.request(HostRequest::leave_fullscreen);
    // A lost WebGL context takes the textures with it: the display is
    // opened afresh and the art makes them again.
    if (loop.web.take_context_lost()) loop.run.request(HostRequest::reopen_display);
    const StepResult result = loop.run.step();
    if (!loop.drawn && loop.run.drew()) {
        loop.drawn = true;
        cw_js_first_frame();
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
    emscripten_set_main_loop_arg(&frame, loop, 0, 0);
}

}  // namespace cw::web
