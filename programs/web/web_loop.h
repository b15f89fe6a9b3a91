// The frame loop as the browser runs it, shared by the page's program and the
// test program.
#pragma once

#include "platform/platform.h"
#include "platform/web/web_platform.h"

namespace cw::web {

// Runs the program on `platform` (the web platform, or one that wraps it) as
// the browser's frame loop; returns at once, the loop going on after.
// `virtual_clock`: the clock moves only by the program's sleeps (the test
// program), so steps run as fast as the page draws them, several to a frame.
void run_in_page(WebPlatform& web, Platform& platform, bool virtual_clock);

}  // namespace cw::web
