// How the program is hosted. By default it is itself: a window or the full
// screen as the settings say, toggled by a click or Alt+Return, with its own
// input. A backend's entry point may host it otherwise before run_program:
// as a screen saver that owns the full screen and ends at the first sign of
// a user, or inside a window that something else owns (a screen saver's
// preview, a foreign window), which owns the input as well.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace cw {

struct Program;

struct HostOptions {
    // Full screen as Windowed = 0 gives it, whatever the settings say.
    bool fullscreen_only = false;
    // > 0 (both): the full screen at exactly this mode size, whatever the
    // settings say.
    std::int32_t fullscreen_width = 0, fullscreen_height = 0;
    // > 0: a window of exactly this client size, whatever the settings say;
    // the picture takes the window's shape.
    std::int32_t window_width = 0, window_height = 0;
    // In a window of the host's size: the picture keeps the settings' shape
    // (InternalAspect), with black bars as in the full screen, instead of
    // taking the window's; the window's own shape stands for the screen's.
    bool keep_picture_shape = false;
    // > 0 (both): the room a window may take, in pixels (a browser page's
    // viewport): the window is the largest of the picture's shape that fits
    // there, or the settings' Windowwidth where that is smaller and
    // `window_fills_room` is off. A window larger than its room would only
    // be shrunk to fit it.
    std::int32_t window_room_width = 0, window_room_height = 0;
    bool window_fills_room = false;
    // A click or Alt+Return switches between window and full screen.
    bool toggle = true;
    // The program reads the keyboard, the buttons and the pointer; without
    // it the host owns them and nothing the user does reaches the art.
    bool input = true;
    // Any key, any button, or the pointer moving more than this many pixels
    // from where it was first seen ends the program with status 0; 0 is off.
    std::int32_t end_on_input_slack = 0;
    // A full-screen mode the display refuses gives way to the desktop's own
    // (its size, at the display's default refresh rate) before the display
    // counts as failed: a screen saver has nobody to ask for another size.
    bool fullscreen_falls_back = false;
    // The program ends with status 0 when its full screen loses the
    // activation (another window came in front), as a screen saver does:
    // without the focus it would read no input, and so never see the user.
    bool end_on_focus_loss = false;
    // Lines of settings.ini read ahead of the file's, so that their keys win
    // over the file's (the desktop program's --set); empty: the file alone.
    std::string settings_lines;
    // Set: a rendering step hands the picture to this instead of drawing it
    // itself. chromaweave-render draws only the frames it writes, and may
    // draw them on other threads from what the step left in the program.
    std::function<void(Program&)> draw_frame;
};

// The system's screen saver: the full screen, kept until the first sign of
// a user (the pointer may drift `slack` pixels) or the loss of the activation.
inline HostOptions screen_saver_host(std::int32_t slack) {
    HostOptions host;
    host.fullscreen_only = true;
    host.toggle = false;
    host.end_on_input_slack = slack;
    host.end_on_focus_loss = true;
    host.fullscreen_falls_back = true;
    return host;
}

// Inside a window something else owns (a screen saver's preview, a foreign
// window): its client size, never switched, and the input left to the owner.
inline HostOptions hosted_window(std::int32_t width, std::int32_t height) {
    HostOptions host;
    host.window_width = width;
    host.window_height = height;
    host.toggle = false;
    host.input = false;
    return host;
}

}  // namespace cw
