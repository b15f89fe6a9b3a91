// SDL key positions to DirectInput scan codes: the bindings of settings.ini
// must name the same key as on Windows.
#include "platform/desktop/scancodes.h"

#include <SDL_keyboard.h>
#include <SDL_scancode.h>
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <utility>
#include <vector>

namespace cw::desktop {
namespace {

TEST(Scancodes, KeysThePredefinedBindingsAndTheProgramUse) {
    const std::vector<std::pair<SDL_Scancode, int>> cases = {
        {SDL_SCANCODE_ESCAPE, 1},
        {SDL_SCANCODE_TAB, 15},
        {SDL_SCANCODE_RETURN, 28},
        {SDL_SCANCODE_KP_ENTER, 156},
        {SDL_SCANCODE_LALT, 56},
        {SDL_SCANCODE_RALT, 184},
        {SDL_SCANCODE_LCTRL, 29},
        {SDL_SCANCODE_RCTRL, 157},
        {SDL_SCANCODE_LSHIFT, 42},
        {SDL_SCANCODE_RSHIFT, 54},
        {SDL_SCANCODE_F1, 59},
        {SDL_SCANCODE_F4, 62},
        {SDL_SCANCODE_F10, 68},
        {SDL_SCANCODE_F11, 87},
        {SDL_SCANCODE_F12, 88},
        {SDL_SCANCODE_Z, 44},
        {SDL_SCANCODE_X, 45},
        {SDL_SCANCODE_A, 30},
        {SDL_SCANCODE_Q, 16},
        {SDL_SCANCODE_M, 50},
        {SDL_SCANCODE_1, 2},
        {SDL_SCANCODE_0, 11},
        {SDL_SCANCODE_SPACE, 57},
        {SDL_SCANCODE_UP, 200},
        {SDL_SCANCODE_LEFT, 203},
        {SDL_SCANCODE_RIGHT, 205},
        {SDL_SCANCODE_DOWN, 208},
        {SDL_SCANCODE_HOME, 199},
        {SDL_SCANCODE_END, 207},
        {SDL_SCANCODE_PAGEUP, 201},
        {SDL_SCANCODE_PAGEDOWN, 209},
        {SDL_SCANCODE_INSERT, 210},
        {SDL_SCANCODE_DELETE, 211},
        {SDL_SCANCODE_KP_8, 72},
        {SDL_SCANCODE_KP_0, 82},
        {SDL_SCANCODE_KP_PERIOD, 83},
        {SDL_SCANCODE_KP_DIVIDE, 181},
        {SDL_SCANCODE_KP_MULTIPLY, 55},
        {SDL_SCANCODE_KP_MINUS, 74},
        {SDL_SCANCODE_KP_PLUS, 78},
        {SDL_SCANCODE_NUMLOCKCLEAR, 69},
        {SDL_SCANCODE_PAUSE, 197},
        {SDL_SCANCODE_PRINTSCREEN, 183},
        {SDL_SCANCODE_GRAVE, 41},
        {SDL_SCANCODE_SLASH, 53},
        {SDL_SCANCODE_NONUSBACKSLASH, 86},
        {SDL_SCANCODE_LGUI, 219},
        {SDL_SCANCODE_APPLICATION, 221},
    };
    for (const auto& [sdl, dik] : cases)
        EXPECT_EQ(dik_from_sdl_scancode(sdl), dik) << SDL_GetScancodeName(sdl);
}

TEST(Scancodes, EveryKeyHasAPositionOfItsOwn) {
    // Two keys on one scan code would make one binding answer to both. Only
    // true aliases may share: the ISO key left of Return sits where the US
    // backslash is, and SDL names some media keys twice.
    const std::set<std::pair<int, int>> aliases = {
        {SDL_SCANCODE_BACKSLASH, SDL_SCANCODE_NONUSHASH},
        {SDL_SCANCODE_MUTE, SDL_SCANCODE_AUDIOMUTE},
        {SDL_SCANCODE_WWW, SDL_SCANCODE_AC_HOME},
    };
    std::map<int, int> first_key_of;
    int mapped = 0;
    for (int sdl = 0; sdl < SDL_NUM_SCANCODES; ++sdl) {
        const int dik = dik_from_sdl_scancode(sdl);
        if (dik == 0) continue;
        ++mapped;
        auto [it, fresh] = first_key_of.emplace(dik, sdl);
        if (!fresh) {
            EXPECT_TRUE(aliases.count({it->second, sdl}) == 1)
                << "scan code " << dik << " for both " << it->second << " and " << sdl;
        }
    }
    EXPECT_GE(mapped, 120);  // the whole PC keyboard, not the program's few keys
    EXPECT_EQ(dik_from_sdl_scancode(SDL_SCANCODE_UNKNOWN), 0);
    EXPECT_EQ(dik_from_sdl_scancode(-1), 0);
    EXPECT_EQ(dik_from_sdl_scancode(SDL_NUM_SCANCODES), 0);
}

TEST(Scancodes, SnapshotHasDownKeysOnlyAndKeepsLeftAndRightApart) {
    std::vector<std::uint8_t> state(SDL_NUM_SCANCODES, 0);
    state[SDL_SCANCODE_RALT] = 1;
    state[SDL_SCANCODE_KP_ENTER] = 1;
    state[SDL_SCANCODE_Z] = 1;
    state[SDL_SCANCODE_UNKNOWN] = 1;  // a key without a position is dropped
    std::uint8_t keys[256];
    for (std::uint8_t& k : keys) k = 0x55;  // what was there before is replaced
    translate_keyboard_state(state.data(), static_cast<int>(state.size()), keys);

    std::set<int> down;
    for (int i = 0; i < 256; ++i) {
        if (keys[i] == 0x80) down.insert(i);
        EXPECT_TRUE(keys[i] == 0 || keys[i] == 0x80) << i;
    }
    EXPECT_EQ(down, (std::set<int>{44, 156, 184}));  // not left Alt 56, not Return 28

    // A short state array (an older SDL) is read only as far as it goes.
    translate_keyboard_state(state.data(), SDL_SCANCODE_Z, keys);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(keys[i], 0) << i;
    translate_keyboard_state(nullptr, 0, keys);
    for (int i = 0; i < 256; ++i) EXPECT_EQ(keys[i], 0) << i;
}

}  // namespace
}  // namespace cw::desktop
