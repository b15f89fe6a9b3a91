// State owned by the input step: bindings, buttons, edges, the virtual cursor
// and the keyboard device's state.
#pragma once

#include <cstdint>

namespace cw {

enum class KeyboardState : std::uint8_t { not_available, not_acquired, acquired };

struct InputState {
    // settings
    float Cursorspeed;
    std::int32_t SwapButtons;
    std::int32_t JoyCursor;
    std::int32_t Key1, Key2, KeyLeft, KeyRight, KeyUp, KeyDown;
    std::int32_t WindowCursorScaling;

    // values of the step
    std::int32_t button1_down, button2_down;
    std::int32_t button1_pressed, button2_pressed;
    std::int32_t escape_held, escape_pressed;
    float move_x, move_y;
    float cursor_x, cursor_y;
    std::int32_t last_pointer_x, last_pointer_y;
    std::int32_t client_origin_x, client_origin_y;
    // Where the pointer was first seen, for a host that ends on its moving.
    bool host_pointer_seen;
    std::int32_t host_pointer_x, host_pointer_y;

    // keyboard device
    KeyboardState keyboard;
    bool keys_readable;      // the last read succeeded
    std::uint8_t keys[256];  // snapshot of the last read
};

}  // namespace cw
