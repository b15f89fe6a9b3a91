// Display geometry, opening, presenting, toggling and closing.
#pragma once

#include "shell/program.h"

namespace cw {

inline constexpr const char* kProgramTitle = "Chromaweave";
inline constexpr const char* kDisplayErrorTitle = "Error";
inline constexpr const char* kDisplayErrorText = "Can't initialize display.";

void examine_desktops(Program& p);
void compute_display_geometry(Program& p);
// Opens what `windowed` selects; on failure shows the message box, ends the
// program (display_failed, exit_code 1) and answers false.
bool open_display(Program& p);
// Closes the display (unless none was opened yet) and opens it again, the
// other kind when `toggle`; answers as open_display.
bool reopen_display(Program& p, bool toggle);
void set_system_cursor_visible(Program& p, bool visible);
void present_display(Program& p);
bool display_is_active(Program& p);
void close_display(Program& p);
// The open display's device; while none is open, one that draws nothing
// and makes no textures.
Device& display_device(Program& p);

}  // namespace cw
