// SDL numbers the keyboard's keys by their USB positions, so the shared
// table (platform/key_positions.h) is looked up by SDL_Scancode directly.
#include "platform/desktop/scancodes.h"

#include <SDL_scancode.h>

#include "platform/key_positions.h"

namespace cw::desktop {

static_assert(SDL_SCANCODE_A == 0x04 && SDL_SCANCODE_RGUI == 0xE7 &&
                  SDL_SCANCODE_AUDIONEXT == 0x102,
              "SDL's scan codes are the USB positions of the key table");

std::uint8_t dik_from_sdl_scancode(int sdl_scancode) { return dik_from_usb(sdl_scancode); }

void translate_keyboard_state(const std::uint8_t* sdl_state, int count, std::uint8_t (&keys)[256]) {
    for (std::uint8_t& key : keys) key = 0;
    if (sdl_state == nullptr) return;
    for (int scancode = 0; scancode < count; ++scancode) {
        if (sdl_state[scancode] == 0) continue;
        const std::uint8_t dik = dik_from_sdl_scancode(scancode);
        if (dik != 0) keys[dik] = 0x80;
    }
}

}  // namespace cw::desktop
