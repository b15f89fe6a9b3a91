// Keys, mouse buttons and system keys.
#pragma once

#include "shell/program.h"

namespace cw {

// DirectInput scan codes of the fixed keys.
inline constexpr int DIK_ESCAPE = 1;
inline constexpr int DIK_TAB = 15;
inline constexpr int DIK_RETURN = 28;
inline constexpr int DIK_LMENU = 56;
inline constexpr int DIK_F4 = 62;

// Start values of the input state (before settings are applied on top).
void reset_input(Program& p);
void setup_keyboard(Program& p);
void read_input(Program& p);
void read_keyboard(Program& p);
// True when the key's snapshot byte has bit 0x80 and the keyboard was readable.
bool key_down(const Program& p, int scancode);

}  // namespace cw
