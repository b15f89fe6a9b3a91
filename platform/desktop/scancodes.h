// SDL's key positions translated to DirectInput scan codes, so that a key
// binding in settings.ini names the same physical key here as on Windows.
#pragma once

#include <cstdint>

namespace cw::desktop {

// The DirectInput scan code (set-1 make code, 0x80 added for the E0-prefixed
// keys) of an SDL_Scancode; 0 for keys that have none.
std::uint8_t dik_from_sdl_scancode(int sdl_scancode);

// Fills the 256-byte DirectInput snapshot (0x80 = down) from SDL's keyboard
// state array of `count` entries, indexed by SDL_Scancode.
void translate_keyboard_state(const std::uint8_t* sdl_state, int count, std::uint8_t (&keys)[256]);

}  // namespace cw::desktop
