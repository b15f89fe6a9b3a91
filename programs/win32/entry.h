// What WinMain does with its command line, the same for chromaweave.exe,
// chromaweave.scr and the test program: the program as it is, the screen
// saver, its preview inside another program's window, or its settings.
#pragma once

#include "platform/win32/win32_platform.h"

namespace cw {

// `win32` is the platform underneath, `platform` the one the program runs
// on: `win32` itself, or a wrapper of it. Returns the exit status: the
// program's in the modes that run it (0, or 1 when the display could not be
// opened), 0 for /a and the settings, 1 for a preview without a window, 2
// for a switch it does not know.
int run_entry(Win32Platform& win32, Platform& platform, const char* command_line);

}  // namespace cw
