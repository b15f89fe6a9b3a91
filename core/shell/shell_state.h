// State owned by the shell: the frame loop's flags and requests, and the
// display values.
#pragma once

#include <cstdint>

namespace cw {

struct ShellState {
    std::int32_t quit_requested;
    std::int32_t windowed;
    std::int32_t display_request;   // -1 nothing opened yet, 0 armed, 1 toggle, 3 idle
    std::int32_t minimize_request;  // 0 none, 1 requested, 2 sent
    std::int32_t reopen_requested;  // a host asked for the display afresh (HostRequest)
    std::int32_t device_ready;
    std::int32_t frame_skip;
    std::int32_t render_this_frame;
    std::uint32_t start_time_ms;
    std::uint32_t last_frame_time_ms;
    // Milliseconds since start-up, summed step by step: 64 bits, so that a
    // run of months neither wraps it nor makes it negative.
    std::int64_t elapsed_ms;
    std::int32_t save_prefs_on_exit;
    bool composition_library;  // dwmapi.dll (or the platform's equivalent) is loaded
    bool enable_composition;   // and has its switch
    std::int32_t exit_code;    // the status the run ends with
    // The display could not be opened: the program ended there, with
    // exit_code 1 and no orderly shut-down.
    std::int32_t display_failed;
};

struct DisplayState {
    std::int32_t desktop_width, desktop_height;
    std::int32_t fullscreen_width, fullscreen_height;
    std::int32_t fullscreen_aspect_mode;
    float display_aspect;
    std::int32_t internal_aspect_mode;
    float internal_aspect;
    std::int32_t view_height;
    std::int32_t window_width;
    std::int32_t window_height;
    std::int32_t vsync_mode;
    std::int32_t refresh_rate;
    // Windowwidth as the settings give it; window_width is what the open
    // window has, which a host's room may make smaller (HostOptions).
    std::int32_t window_width_setting;
    // Fullscreenwidth was 0: the full screen is the desktop's size, and
    // follows it when the host says the desktop changed.
    bool fullscreen_follows_desktop;
};

}  // namespace cw
