/*
 * Ties each settings.ini key to its default, its help text and the variable that receives it, and
 * keeps the aspect codes with their ratios. A variable is reached through a captureless lambda
 * held as a function pointer, so the table is a compile-time constant that serves whichever
 * Program is passed in. The loader walks the rows in turn, while a lookup by id indexes them
 * directly, which works only because the rows stand in enum order.
 */
#include "config/settings_table.h"

#include <iterator>

namespace cw {

namespace {

using T = SettingType;

// The variable of each setting, by the part that owns it.
#define CW_INT_FIELD(expr) [](Program& p) -> std::int32_t& { return p.expr; }, nullptr
// Each macro fills the adjacent members integer and real, in that order, leaving the unused one
// null. It must agree with the row's type: load_settings picks the pointer by type and calls it
// without a null test.
#define CW_REAL_FIELD(expr) nullptr, [](Program& p) -> float& { return p.expr; }

constexpr const char* kOnOff = "0, nonzero";
// A number outside this range is still stored; key_down answers false below 0 or above 255, so
// such a binding never fires.
constexpr const char* kScanCode = "a scan code, 1 to 255";

// In the order the README lists them; the order of the reads makes no
// difference, since a read changes nothing.
constexpr Setting kSettings[] = {
    {SettingId::Windowed, "Windowed", T::integer, 1, 0, kOnOff, CW_INT_FIELD(shell.windowed),
     "nonzero starts in a window, 0 in full screen"},
    {SettingId::Windowwidth, "Windowwidth", T::integer, 640, 0, "pixels, 1 and more",
     CW_INT_FIELD(display.window_width),
     "client width of the window; the height follows the picture's shape"},
    {SettingId::Fullscreenwidth, "Fullscreenwidth", T::integer, 0, 0, "0, pixels",
     CW_INT_FIELD(display.fullscreen_width),
     "full-screen mode width; 0 means the desktop's width and height"},
    {SettingId::Fullscreenheight, "Fullscreenheight", T::integer, 0, 0, "pixels",
     CW_INT_FIELD(display.fullscreen_height),
     "full-screen mode height (replaced by the desktop's when the width is 0)"},
    {SettingId::RefreshRate, "RefreshRate", T::integer, 0, 0, "0, hertz",
     CW_INT_FIELD(display.refresh_rate),
     "full-screen refresh rate in hertz; 0 = the display's default"},
    {SettingId::Vsync, "Vsync", T::integer, 2, 0, "0 to 2", CW_INT_FIELD(display.vsync_mode),
     "full-screen presentation: 0 at once, 1 at the vertical blank, 2 late in the frame, "
     "other = at the vertical blank"},
    {SettingId::FullscreenAspect, "FullscreenAspect", T::integer, 0, 0, "1 to 4",
     CW_INT_FIELD(display.fullscreen_aspect_mode),
     "shape of the screen: {codes}, other = the desktop's"},
    {SettingId::InternalAspect, "InternalAspect", T::integer, kPictureAspectCode, 0, "1 to 7",
     CW_INT_FIELD(display.internal_aspect_mode),
     "shape of the picture: {codes}, other = as `FullscreenAspect`"},
    {SettingId::FrameSkip, "FrameSkip", T::integer, 1, 0, kOnOff, CW_INT_FIELD(shell.frame_skip),
     "nonzero renders every second step (at most 31.25 pictures a second), 0 every step"},
    {SettingId::Key1, "Key1", T::integer, 44, 0, kScanCode, CW_INT_FIELD(input.Key1),
     "key acting as mouse button 1 (Z)"},
    {SettingId::Key2, "Key2", T::integer, 45, 0, kScanCode, CW_INT_FIELD(input.Key2),
     "key acting as mouse button 2 (X)"},
    {SettingId::KeyLeft, "KeyLeft", T::integer, 203, 0, kScanCode, CW_INT_FIELD(input.KeyLeft),
     "key moving the virtual cursor left (the left arrow)"},
    {SettingId::KeyRight, "KeyRight", T::integer, 205, 0, kScanCode, CW_INT_FIELD(input.KeyRight),
     "key moving the virtual cursor right (the right arrow)"},
    {SettingId::KeyUp, "KeyUp", T::integer, 200, 0, kScanCode, CW_INT_FIELD(input.KeyUp),
     "key moving the virtual cursor up (the up arrow)"},
    {SettingId::KeyDown, "KeyDown", T::integer, 208, 0, kScanCode, CW_INT_FIELD(input.KeyDown),
     "key moving the virtual cursor down (the down arrow)"},
    {SettingId::SwapButtons, "SwapButtons", T::integer, 0, 0, kOnOff,
     CW_INT_FIELD(input.SwapButtons), "nonzero exchanges buttons 1 and 2, with their keys"},
    {SettingId::JoyCursor, "JoyCursor", T::integer, 1, 0, kOnOff, CW_INT_FIELD(input.JoyCursor),
     "nonzero lets the direction keys move the virtual cursor"},
    {SettingId::Cursorspeed, "Cursorspeed", T::real, 0, 2.5f, "any number",
     CW_REAL_FIELD(input.Cursorspeed), "view units per step the direction keys move the cursor"},
    {SettingId::WindowCursorScaling, "WindowCursorScaling", T::integer, 0, 0, kOnOff,
     CW_INT_FIELD(input.WindowCursorScaling),
     "nonzero: in a window the pointer moves the virtual cursor relatively and the system "
     "pointer follows it"},
    {SettingId::StoreUserDataLocally, "StoreUserDataLocally", T::integer, 1, 0, kOnOff,
     CW_INT_FIELD(config.store_user_data_locally),
     "where `preferences.ini` lives: nonzero the current folder, 0 the per-user folder "
     "`Quillmoor`"},
    {SettingId::SavePrefsOnExit, "SavePrefsOnExit", T::integer, 0, 0, kOnOff,
     CW_INT_FIELD(shell.save_prefs_on_exit), "nonzero writes `preferences.ini` at exit"},
};

#undef CW_INT_FIELD
#undef CW_REAL_FIELD

// Compares each row's id with its index, the match setting() depends on: Vsync is enumerator 5, so
// it must be row 5. Two rows swapped stop the build.
constexpr bool ids_in_order() {
    for (std::size_t i = 0; i < std::size(kSettings); ++i)
        if (static_cast<std::size_t>(kSettings[i].id) != i) return false;
    return true;
}
static_assert(ids_in_order(), "kSettings lists every SettingId once, in its order");
// The order check sees only the rows that exist, so losing the last one, SavePrefsOnExit, would
// pass it; the count catches that.
static_assert(std::size(kSettings) == 21);

// Ratios are width over height, as in 20 / 11 = 1.8181819. Code 7 is also kPictureAspectCode, the
// default of InternalAspect, so the two must change together.
constexpr AspectCode kAspectCodes[] = {
    {1, 1.25f, "5:4", true},         {2, 1.3333334f, "4:3", true}, {3, 1.6f, "16:10", true},
    {4, 1.7777778f, "16:9", true},   {5, 2.0f, "2:1", false},      {6, 2.35f, "2.35:1", false},
    {7, 1.8181819f, "20:11", false},
};

}  // namespace

std::span<const Setting> settings_table() { return kSettings; }

// No bounds check: the id must be a real enumerator, 0 to 20.
const Setting& setting(SettingId id) { return kSettings[static_cast<std::size_t>(id)]; }

std::span<const AspectCode> aspect_codes() { return kAspectCodes; }

float aspect_ratio(std::int32_t code, bool screen) {
    // Picture-only rows are passed over when the screen is asked for: code 5 gives 2.0 for the
    // picture but 0 for the screen.
    for (const AspectCode& a : kAspectCodes)
        if (a.code == code && (a.screen || !screen)) return a.ratio;
    // No row has a ratio of 0, so the result is unambiguous; test for it before dividing.
    return 0.0f;
}

}  // namespace cw
