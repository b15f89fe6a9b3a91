// The screen saver's settings dialog (chromaweave.scr /c): the choices a
// screen saver's user makes of settings.ini, in the per-user one.
#pragma once

#include "platform/win32/win32_platform.h"
#include "shell/program.h"

namespace cw {

// Shows the dialog, owned by `owner`, with the values of the per-user
// settings.ini. OK writes the choices there, keeping the file's other keys,
// groups and comments; Cancel writes nothing. Returns the exit status: 0,
// or 1 when the file could not be written, which a message box has said.
int run_settings_dialog(Win32Platform& win32, Program& program, HWND owner);

}  // namespace cw
