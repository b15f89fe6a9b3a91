// The program's run on the desktop platform, shared by chromaweave and the
// test program.
#pragma once

#include "platform/platform.h"
#include "shell/host.h"

namespace cw::desktop {

// Runs the program on `platform` (the desktop platform, or one that wraps it)
// until it ends, hosted as `host` says; returns its exit status.
int run_program_on(Platform& platform, const HostOptions& host = HostOptions{});

}  // namespace cw::desktop
