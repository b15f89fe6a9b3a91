// Every key the program can bind, once: its position as USB numbers it
// (the HID usage of the keyboard page; for the media and browser keys past
// that page the number SDL gives them), its DirectInput scan code, and the
// name a browser gives the same position (KeyboardEvent.code; null where
// browsers have none). The desktop reads keys by the first, the web by the
// last; both hand the program the second, so a binding in settings.ini names
// the same physical key everywhere.
//
// The scan codes follow the translation a Windows keyboard driver applies to
// USB keys (HID usage to set-1 scan code), which is what DirectInput
// reports: a key with an E0 prefix has 0x80 added, so Return is 28 and
// keypad Enter 156, left Alt 56 and right Alt 184.
#pragma once

#include <cstdint>
#include <string_view>

namespace cw {

struct KeyPosition {
    std::uint16_t usb;
    std::uint8_t dik;
    const char* code;
};

inline constexpr KeyPosition kKeyPositions[] = {
    // Main block, row by row.
    {0x29, 0x01, "Escape"},
    {0x1E, 0x02, "Digit1"},
    {0x1F, 0x03, "Digit2"},
    {0x20, 0x04, "Digit3"},
    {0x21, 0x05, "Digit4"},
    {0x22, 0x06, "Digit5"},
    {0x23, 0x07, "Digit6"},
    {0x24, 0x08, "Digit7"},
    {0x25, 0x09, "Digit8"},
    {0x26, 0x0A, "Digit9"},
    {0x27, 0x0B, "Digit0"},
    {0x2D, 0x0C, "Minus"},
    {0x2E, 0x0D, "Equal"},
    {0x2A, 0x0E, "Backspace"},
    {0x2B, 0x0F, "Tab"},
    {0x14, 0x10, "KeyQ"},
    {0x1A, 0x11, "KeyW"},
    {0x08, 0x12, "KeyE"},
    {0x15, 0x13, "KeyR"},
    {0x17, 0x14, "KeyT"},
    {0x1C, 0x15, "KeyY"},
    {0x18, 0x16, "KeyU"},
    {0x0C, 0x17, "KeyI"},
    {0x12, 0x18, "KeyO"},
    {0x13, 0x19, "KeyP"},
    {0x2F, 0x1A, "BracketLeft"},
    {0x30, 0x1B, "BracketRight"},
    {0x28, 0x1C, "Enter"},
    {0xE0, 0x1D, "ControlLeft"},
    {0x04, 0x1E, "KeyA"},
    {0x16, 0x1F, "KeyS"},
    {0x07, 0x20, "KeyD"},
    {0x09, 0x21, "KeyF"},
    {0x0A, 0x22, "KeyG"},
    {0x0B, 0x23, "KeyH"},
    {0x0D, 0x24, "KeyJ"},
    {0x0E, 0x25, "KeyK"},
    {0x0F, 0x26, "KeyL"},
    {0x33, 0x27, "Semicolon"},
    {0x34, 0x28, "Quote"},
    {0x35, 0x29, "Backquote"},
    {0xE1, 0x2A, "ShiftLeft"},
    // The ISO key left of Return sits where the US backslash is.
    {0x31, 0x2B, "Backslash"},
    {0x32, 0x2B, nullptr},
    {0x1D, 0x2C, "KeyZ"},
    {0x1B, 0x2D, "KeyX"},
    {0x06, 0x2E, "KeyC"},
    {0x19, 0x2F, "KeyV"},
    {0x05, 0x30, "KeyB"},
    {0x11, 0x31, "KeyN"},
    {0x10, 0x32, "KeyM"},
    {0x36, 0x33, "Comma"},
    {0x37, 0x34, "Period"},
    {0x38, 0x35, "Slash"},
    {0xE5, 0x36, "ShiftRight"},
    {0x55, 0x37, "NumpadMultiply"},
    {0xE2, 0x38, "AltLeft"},
    {0x2C, 0x39, "Space"},
    {0x39, 0x3A, "CapsLock"},

    // Function keys.
    {0x3A, 0x3B, "F1"},
    {0x3B, 0x3C, "F2"},
    {0x3C, 0x3D, "F3"},
    {0x3D, 0x3E, "F4"},
    {0x3E, 0x3F, "F5"},
    {0x3F, 0x40, "F6"},
    {0x40, 0x41, "F7"},
    {0x41, 0x42, "F8"},
    {0x42, 0x43, "F9"},
    {0x43, 0x44, "F10"},
    {0x44, 0x57, "F11"},
    {0x45, 0x58, "F12"},
    {0x68, 0x64, "F13"},
    {0x69, 0x65, "F14"},
    {0x6A, 0x66, "F15"},
    {0x6B, 0x67, "F16"},
    {0x6C, 0x68, "F17"},
    {0x6D, 0x69, "F18"},
    {0x6E, 0x6A, "F19"},
    {0x6F, 0x6B, "F20"},
    {0x70, 0x6C, "F21"},
    {0x71, 0x6D, "F22"},
    {0x72, 0x6E, "F23"},
    {0x73, 0x76, "F24"},

    // Locks and the keypad.
    {0x53, 0x45, "NumLock"},
    {0x47, 0x46, "ScrollLock"},
    {0x5F, 0x47, "Numpad7"},
    {0x60, 0x48, "Numpad8"},
    {0x61, 0x49, "Numpad9"},
    {0x56, 0x4A, "NumpadSubtract"},
    {0x5C, 0x4B, "Numpad4"},
    {0x5D, 0x4C, "Numpad5"},
    {0x5E, 0x4D, "Numpad6"},
    {0x57, 0x4E, "NumpadAdd"},
    {0x59, 0x4F, "Numpad1"},
    {0x5A, 0x50, "Numpad2"},
    {0x5B, 0x51, "Numpad3"},
    {0x62, 0x52, "Numpad0"},
    {0x63, 0x53, "NumpadDecimal"},
    {0x9A, 0x54, nullptr},
    {0x64, 0x56, "IntlBackslash"},
    {0x67, 0x59, "NumpadEqual"},
    {0x8C, 0x5C, nullptr},
    {0x88, 0x70, "KanaMode"},    // katakana/hiragana
    {0x87, 0x73, "IntlRo"},      // ro
    {0x8A, 0x79, "Convert"},     // henkan
    {0x8B, 0x7B, "NonConvert"},  // muhenkan
    {0x89, 0x7D, "IntlYen"},     // yen
    {0x85, 0x7E, "NumpadComma"},
    {0x58, 0x9C, "NumpadEnter"},
    {0xE4, 0x9D, "ControlRight"},
    {0x54, 0xB5, "NumpadDivide"},
    {0x46, 0xB7, "PrintScreen"},
    {0xE6, 0xB8, "AltRight"},
    {0x48, 0xC5, "Pause"},

    // The navigation block and the arrows.
    {0x4A, 0xC7, "Home"},
    {0x52, 0xC8, "ArrowUp"},
    {0x4B, 0xC9, "PageUp"},
    {0x50, 0xCB, "ArrowLeft"},
    {0x4F, 0xCD, "ArrowRight"},
    {0x4D, 0xCF, "End"},
    {0x51, 0xD0, "ArrowDown"},
    {0x4E, 0xD1, "PageDown"},
    {0x49, 0xD2, "Insert"},
    {0x4C, 0xD3, "Delete"},
    {0xE3, 0xDB, "MetaLeft"},
    {0xE7, 0xDC, "MetaRight"},
    {0x65, 0xDD, "ContextMenu"},
    {0x66, 0xDE, "Power"},
    {0x11A, 0xDF, "Sleep"},

    // Media and browser keys.
    {0x103, 0x90, "MediaTrackPrevious"},
    {0x102, 0x99, "MediaTrackNext"},
    {0x7F, 0xA0, nullptr},
    {0x106, 0xA0, "AudioVolumeMute"},
    {0x10A, 0xA1, "LaunchApp2"},
    {0x105, 0xA2, "MediaPlayPause"},
    {0x104, 0xA4, "MediaStop"},
    {0x81, 0xAE, "AudioVolumeDown"},
    {0x80, 0xB0, "AudioVolumeUp"},
    {0x10D, 0xB2, "BrowserHome"},
    {0x108, 0xB2, nullptr},
    {0x10C, 0xE5, "BrowserSearch"},
    {0x112, 0xE6, "BrowserFavorites"},
    {0x111, 0xE7, "BrowserRefresh"},
    {0x110, 0xE8, "BrowserStop"},
    {0x10F, 0xE9, "BrowserForward"},
    {0x10E, 0xEA, "BrowserBack"},
    {0x10B, 0xEB, "LaunchApp1"},
    {0x109, 0xEC, "LaunchMail"},
    {0x107, 0xED, "MediaSelect"},
};

// The scan code of a USB position; 0 for keys that have none.
constexpr std::uint8_t dik_from_usb(int usb) {
    for (const KeyPosition& key : kKeyPositions)
        if (key.usb == usb) return key.dik;
    return 0;
}

// The scan code of a browser's key name; 0 for keys that have none.
constexpr std::uint8_t dik_from_key_code(std::string_view code) {
    for (const KeyPosition& key : kKeyPositions)
        if (key.code != nullptr && code == key.code) return key.dik;
    return 0;
}

}  // namespace cw
