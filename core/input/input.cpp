// Keys, mouse buttons, the system key combinations and the virtual cursor.
//
// One read of the keyboard per step: every key test of the step looks at the
// same snapshot, so a combination can never be half seen.
#include "input/input.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

namespace cw {

namespace {

// Clamps to lo..hi. A NaN can only come from a broken setting; it must never
// reach the cursor, so it takes the lower bound.
float clamp_to(float v, float lo, float hi) {
    if (!(v >= lo)) v = lo;
    if (v > hi) v = hi;
    return v;
}

// Drops the fraction towards zero, saturating at the ends of int instead of
// converting a value that does not fit (which would be undefined).
std::int32_t trunc_to_int(float v) {
    if (std::isnan(v)) return 0;
    if (v >= 2147483648.0f) return std::numeric_limits<std::int32_t>::max();
    if (v <= -2147483648.0f) return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(v);
}

std::int32_t add_saturating(std::int32_t a, std::int32_t b) {
    const std::int64_t sum = std::int64_t{a} + std::int64_t{b};
    if (sum > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::max();
    if (sum < std::numeric_limits<std::int32_t>::min())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(sum);
}

// The pointer inside the program's window: relative motion (with the system
// pointer kept at the cursor) or an absolute mapping of the client area.
void read_window_pointer(Program& p) {
    InputState& in = p.input;
    Platform& pf = *p.platform;

    int wx = -1, wy = -1;
    pf.pointer_client(wx, wy);
    if (wx == -1) {
        // Outside: the next movement inside derives the client origin again.
        in.last_pointer_x = -1;
        in.last_pointer_y = -1;
        return;
    }

    int px = 0, py = 0;
    pf.pointer_desktop(px, py);
    if (px == in.last_pointer_x && py == in.last_pointer_y) return;

    const std::int32_t width = p.display.window_width;
    if (in.last_pointer_x == -1) {
        // Just came in: learn where the client area sits, move nothing.
        in.client_origin_x = px - wx;
        in.client_origin_y = py - wy;
    } else if (width == 0) {
        // No client width to scale by: the cursor stays and the pointer is left alone.
    } else if (in.WindowCursorScaling != 0) {
        const float w = static_cast<float>(width);
        in.cursor_x += static_cast<float>(px - in.last_pointer_x) * 512.0f / w;
        in.cursor_y += static_cast<float>(py - in.last_pointer_y) * 512.0f / w;
        // The unclamped cursor on purpose: pushing past an edge takes the
        // pointer out of the window, which releases it to the desktop.
        pf.pointer_set(add_saturating(in.client_origin_x, trunc_to_int(in.cursor_x / 512.0f * w)),
                       add_saturating(in.client_origin_y, trunc_to_int(in.cursor_y / 512.0f * w)));
    } else {
        const float w = static_cast<float>(width);
        in.cursor_x = static_cast<float>(wx) / w * 512.0f;
        in.cursor_y = static_cast<float>(wy) / w * 512.0f;
    }

    // Taken again: after pointer_set this is where the pointer now is.
    pf.pointer_desktop(in.last_pointer_x, in.last_pointer_y);
}

// The pointer in full screen, mapped absolutely onto the letterboxed picture.
void read_fullscreen_pointer(Program& p) {
    InputState& in = p.input;
    Platform& pf = *p.platform;

    int px = 0, py = 0;
    pf.pointer_desktop(px, py);
    if (px == in.last_pointer_x && py == in.last_pointer_y) return;

    const float W = static_cast<float>(p.display.fullscreen_width);
    const float H = static_cast<float>(p.display.fullscreen_height);
    const float D = p.display.display_aspect;
    const float I = p.display.internal_aspect;
    const float x = static_cast<float>(px);
    const float y = static_cast<float>(py);

    // A size or aspect of 0 gives no mapping; the cursor then stays where it is.
    if (W != 0.0f && H != 0.0f && D != 0.0f && I != 0.0f) {
        float cx = 0.0f, cy = 0.0f;
        bool ok = true;
        if (D == I) {
            cx = x / W * 512.0f;
            cy = y / H * (512.0f / D);
        } else if (I > D) {
            // Bars above and below.
            const float top = (H - H * D / I) / 2.0f;
            cx = x / W * 512.0f;
            cy = (y - top) / H * (512.0f / D);
        } else {
            // Bars left and right.
            const float picture = W * I / D;
            const float left = (W - picture) / 2.0f;
            ok = picture != 0.0f;
            if (ok) {
                cx = (x - left) / picture * 512.0f;
                cy = y / H * (512.0f / I);
            }
        }
        if (ok && std::isfinite(cx) && std::isfinite(cy)) {
            in.cursor_x = cx;
            in.cursor_y = cy;
        }
    }

    pf.pointer_desktop(in.last_pointer_x, in.last_pointer_y);
}

}  // namespace

void reset_input(Program& p) {
    // The bindings and the cursor settings are filled in by the settings
    // loader; only the values of the running step start over here.
    InputState& in = p.input;
    in.button1_down = in.button2_down = 0;
    in.button1_pressed = in.button2_pressed = 0;
    in.escape_held = in.escape_pressed = 0;
    in.move_x = in.move_y = 0.0f;
    in.cursor_x = in.cursor_y = 0.0f;
    in.last_pointer_x = -1;
    in.last_pointer_y = 0;
    in.client_origin_x = in.client_origin_y = 0;
    in.keyboard = KeyboardState::not_available;
    in.keys_readable = false;
    std::memset(in.keys, 0, sizeof in.keys);
}

void setup_keyboard(Program& p) {
    p.input.keyboard =
        p.platform->keyboard_setup() ? KeyboardState::not_acquired : KeyboardState::not_available;
    p.input.keys_readable = false;
}

bool key_down(const Program& p, int scancode) {
    // A binding outside the table is a key that does not exist: never down.
    if (scancode < 0 || scancode > 255) return false;
    return p.input.keys_readable && (p.input.keys[scancode] & 0x80) != 0;
}

void read_keyboard(Program& p) {
    InputState& in = p.input;
    ShellState& sh = p.shell;
    Platform& pf = *p.platform;

    // The one read of the step; every key test below looks at this snapshot.
    in.keys_readable = false;
    if (in.keyboard != KeyboardState::not_available) {
        if (in.keyboard == KeyboardState::not_acquired) {
            pf.keyboard_acquire();
            in.keyboard = KeyboardState::acquired;
        }
        std::uint8_t snapshot[256];
        if (pf.keyboard_read(snapshot)) {
            std::memcpy(in.keys, snapshot, sizeof in.keys);
            in.keys_readable = true;
        } else {
            // Lost the foreground or the window changed: acquire again next step.
            in.keyboard = KeyboardState::not_acquired;
        }
    }

    // The keys bound to the buttons.
    if (key_down(p, in.Key1)) in.button1_down = 1;
    if (key_down(p, in.Key2)) in.button2_down = 1;

    // Direction keys; opposite keys cancel.
    if (key_down(p, in.KeyLeft)) in.move_x += -1.0f;
    if (key_down(p, in.KeyRight)) in.move_x += 1.0f;
    if (key_down(p, in.KeyUp)) in.move_y += -1.0f;
    if (key_down(p, in.KeyDown)) in.move_y += 1.0f;

    // Escape gives one edge per press.
    if (key_down(p, DIK_ESCAPE)) {
        in.escape_pressed = in.escape_held == 0 ? 1 : 0;
        in.escape_held = 1;
    } else {
        in.escape_pressed = 0;
        in.escape_held = 0;
    }

    // The combinations all need left Alt.
    if (!key_down(p, DIK_LMENU)) return;

    // Alt+Return switches once per arming; a step with Alt down and Return
    // up re-arms it. The key's button 1 does not count as a click.
    if (key_down(p, DIK_RETURN)) {
        in.button1_down = 0;
        if (sh.display_request == 0 && p.host.toggle) sh.display_request = 1;
    } else {
        sh.display_request = 0;
    }

    // Alt+Tab minimises the full screen only; held, it minimises once.
    if (key_down(p, DIK_TAB) && sh.windowed == 0) {
        if (sh.minimize_request == 0) sh.minimize_request = 1;
    } else {
        sh.minimize_request = 0;
    }

    if (key_down(p, DIK_F4)) sh.quit_requested = 1;
}

namespace {

// A host that ends the program at the first sign of a user (a screen
// saver): a key, a button, or the pointer moving further than the slack
// from where it was first seen. The first report is where it starts, not
// a movement.
void end_on_user(Program& p) {
    InputState& in = p.input;
    Platform& pf = *p.platform;
    bool seen = false;
    if (in.keys_readable)
        for (std::uint8_t key : in.keys) seen = seen || (key & 0x80) != 0;
    if (pf.mouse_button(1) || pf.mouse_button(2)) seen = true;
    int x = 0, y = 0;
    pf.pointer_desktop(x, y);
    if (!in.host_pointer_seen) {
        in.host_pointer_seen = true;
        in.host_pointer_x = x;
        in.host_pointer_y = y;
    }
    const std::int64_t dx = std::int64_t{x} - in.host_pointer_x;
    const std::int64_t dy = std::int64_t{y} - in.host_pointer_y;
    const std::int64_t slack = p.host.end_on_input_slack;
    if (dx * dx + dy * dy > slack * slack) seen = true;
    if (seen) p.shell.quit_requested = 1;
}

}  // namespace

void read_input(Program& p) {
    InputState& in = p.input;
    Platform& pf = *p.platform;

    // Last step's buttons are kept for the press edges; this step's buttons
    // and direction are built up afresh from the keys and the mouse.
    const std::int32_t was1 = in.button1_down;
    const std::int32_t was2 = in.button2_down;
    in.button1_down = in.button2_down = 0;
    in.move_x = in.move_y = 0.0f;

    // A host that owns the input leaves the program none: no key, no
    // button, no pointer.
    if (!p.host.input) {
        in.button1_pressed = in.button2_pressed = 0;
        in.escape_pressed = in.escape_held = 0;
        return;
    }

    read_keyboard(p);
    if (p.host.end_on_input_slack > 0) {
        end_on_user(p);
        if (p.shell.quit_requested != 0) {
            in.button1_pressed = in.button2_pressed = 0;
            return;
        }
    }

    // The physical buttons, after the keys so that Alt+Return cannot cancel a click.
    if (pf.mouse_button(1)) in.button1_down = 1;
    if (pf.mouse_button(2)) in.button2_down = 1;

    // The swap covers the bound keys too.
    if (in.SwapButtons != 0) {
        const std::int32_t t = in.button1_down;
        in.button1_down = in.button2_down;
        in.button2_down = t;
    }

    // Press edges.
    in.button1_pressed = (in.button1_down == 1 && was1 == 0) ? 1 : 0;
    in.button2_pressed = (in.button2_down == 1 && was2 == 0) ? 1 : 0;

    // The pointer; any nonzero windowed is a window, as for the display.
    if (p.shell.windowed != 0)
        read_window_pointer(p);
    else
        read_fullscreen_pointer(p);

    in.move_x = clamp_to(in.move_x, -1.0f, 1.0f);
    in.move_y = clamp_to(in.move_y, -1.0f, 1.0f);

    // The direction keys steer the cursor at Cursorspeed along the
    // direction, so a diagonal is no faster than a straight line.
    if (in.JoyCursor != 0 && (std::fabs(in.move_x) > 0.0f || std::fabs(in.move_y) > 0.0f)) {
        const float a = std::atan2(in.move_y, in.move_x);
        float m = std::sqrt(in.move_x * in.move_x + in.move_y * in.move_y);
        if (m > 1.0f) m = 1.0f;
        const float nx = in.cursor_x + std::cos(a) * in.Cursorspeed * m;
        const float ny = in.cursor_y + std::sin(a) * in.Cursorspeed * m;
        // A speed at the end of the float range may overflow to infinity,
        // which the clamp below brings back; a NaN it could not.
        if (!std::isnan(nx)) in.cursor_x = nx;
        if (!std::isnan(ny)) in.cursor_y = ny;
    }

    // Keep the cursor in view space.
    float bottom = 512.0f / p.display.internal_aspect;
    if (!std::isfinite(bottom)) bottom = std::numeric_limits<float>::max();
    in.cursor_x = clamp_to(in.cursor_x, 0.0f, 512.0f);
    in.cursor_y = clamp_to(in.cursor_y, 0.0f, bottom);
}

}  // namespace cw
