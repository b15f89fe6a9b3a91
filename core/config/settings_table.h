// The settings of settings.ini, written once: each key with its type, its
// default, the values it gives a meaning of its own, the variable that
// receives it and one line saying what it does. The loader reads the file by
// this table; the Windows settings dialog takes its keys and defaults from
// it; the README's settings table and the fuzzer's dictionary are checked
// against it by a test, so none of them can drift from what the program does.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

#include "shell/program.h"

namespace cw {

// The settings by name, in the table's order. The dialog and the tests name
// a setting through this, so a key is spelled once.
enum class SettingId : std::uint8_t {
    Windowed,
    Windowwidth,
    Fullscreenwidth,
    Fullscreenheight,
    RefreshRate,
    Vsync,
    FullscreenAspect,
    InternalAspect,
    FrameSkip,
    Key1,
    Key2,
    KeyLeft,
    KeyRight,
    KeyUp,
    KeyDown,
    SwapButtons,
    JoyCursor,
    Cursorspeed,
    WindowCursorScaling,
    StoreUserDataLocally,
    SavePrefsOnExit,
};

enum class SettingType : std::uint8_t { integer, real };

struct Setting {
    SettingId id;
    const char* key;
    SettingType type;
    std::int32_t int_default;  // SettingType::integer
    float real_default;        // SettingType::real
    // The values with a meaning of their own, as the README lists them; the
    // line below says what any other value does. Nothing is clamped: a
    // value outside goes to the part that uses it as it stands.
    const char* range;
    // The variable the loaded value goes to (one of the two, by type).
    std::int32_t& (*integer)(Program&);
    float& (*real)(Program&);
    // What it sets, one line; in the two aspect settings' lines "{codes}"
    // stands for the list of their codes (aspect_codes()).
    const char* documentation;
};

std::span<const Setting> settings_table();
const Setting& setting(SettingId id);

// The aspect codes of FullscreenAspect (the screen's shape, codes 1 to 4)
// and InternalAspect (the picture's, 1 to 7). Each ratio is the float
// nearest its fraction.
struct AspectCode {
    std::int32_t code;
    float ratio;
    const char* name;  // as the README and the dialog write it
    bool screen;       // FullscreenAspect takes it too
};

std::span<const AspectCode> aspect_codes();
// The ratio of `code`, or 0 for a code with no ratio of its own (the caller
// falls back); `screen`: as FullscreenAspect reads codes.
float aspect_ratio(std::int32_t code, bool screen);
// The code the picture has when nothing says otherwise: 20:11.
inline constexpr std::int32_t kPictureAspectCode = 7;

}  // namespace cw
