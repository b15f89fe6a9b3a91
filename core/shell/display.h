// Display geometry, opening, presenting, toggling and closing.
#pragma once

#include <cstdint>

#include "shell/program.h"

namespace cw {

inline constexpr const char* kProgramTitle = "Chromaweave";
inline constexpr const char* kDisplayErrorTitle = "Error";
inline constexpr const char* kDisplayErrorText = "Can't initialize display.";

void examine_desktops(Program& p);
void compute_display_geometry(Program& p);
// The largest window width whose height (width / aspect in double
// precision, rounded half away from zero) lets the window fit `width` x
// `height`; 0 when none of at least one pixel fits or the aspect is not a
// positive finite number.
std::int32_t fitted_window_width(std::int32_t width, std::int32_t height, float aspect);
// The window's client width the next opening gives: the settings', or what
// the host's room makes of it (HostOptions), from the geometry as computed.
std::int32_t window_width_for(const Program& p);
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
