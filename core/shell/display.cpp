// Display geometry, opening, presenting, toggling and closing.
#include "shell/display.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>

#include "art/catalogue.h"
#include "config/settings_table.h"
#include "shell/shell.h"

namespace cw {

namespace {

constexpr int kFullscreenBitsPerPixel = 32;
constexpr int kFullscreenClearPasses = 3;

// Rounds half away from zero and keeps the result inside the 32-bit range,
// so that a huge setting (or a desktop of one pixel) clamps instead of
// overflowing the conversion. NaN cannot reach here, but maps to 0 anyway.
std::int32_t round_to_int32(double value) {
    if (std::isnan(value)) return 0;
    const double rounded = std::round(value);
    constexpr double lowest = std::numeric_limits<std::int32_t>::min();
    constexpr double highest = std::numeric_limits<std::int32_t>::max();
    if (rounded <= lowest) return std::numeric_limits<std::int32_t>::min();
    if (rounded >= highest) return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(rounded);
}

// The desktop's own ratio. With no usable size (nothing enumerated gives a
// height of 0) a division would make the whole view space infinite or NaN,
// so the picture keeps its built-in 20:11 shape instead.
float desktop_aspect(const DisplayState& d) {
    if (d.desktop_width <= 0 || d.desktop_height <= 0)
        return aspect_ratio(kPictureAspectCode, false);
    return static_cast<float>(d.desktop_width) / static_cast<float>(d.desktop_height);
}

// The failure path: the one failure the program reports. The program ends
// with it: the run skips the orderly shut-down on purpose and ends with a
// non-zero status, so that whoever started the program can tell it did not
// run. Answers false, for the opening that failed.
bool fail_display(Program& p) {
    p.platform->message_box(kDisplayErrorTitle, kDisplayErrorText);
    p.shell.exit_code = 1;
    p.shell.display_failed = 1;
    return false;
}

bool open_window(Program& p) {
    DisplayState& d = p.display;
    // A window that could not be made shows up as a failed windowed display.
    p.platform->window_open(d.window_width, d.window_height, kProgramTitle);
    close_display(p);
    if (!p.platform->display_open_windowed(d.window_width, d.window_height)) return fail_display(p);
    set_system_cursor_visible(p, true);
    p.shell.device_ready = 0;
    return true;
}

bool open_fullscreen_mode(Program& p) {
    const DisplayState& d = p.display;
    return p.platform->display_open_fullscreen(d.fullscreen_width, d.fullscreen_height,
                                               kFullscreenBitsPerPixel, kProgramTitle,
                                               d.vsync_mode, d.refresh_rate);
}

// The desktop's own mode in place of the one asked for; false when that is
// what was asked for already, or the desktop has no usable size.
bool fall_back_to_desktop_mode(DisplayState& d) {
    if (d.desktop_width <= 0 || d.desktop_height <= 0) return false;
    if (d.fullscreen_width == d.desktop_width && d.fullscreen_height == d.desktop_height &&
        d.refresh_rate == 0)
        return false;
    d.fullscreen_width = d.desktop_width;
    d.fullscreen_height = d.desktop_height;
    d.refresh_rate = 0;
    return true;
}

bool open_fullscreen(Program& p) {
    DisplayState& d = p.display;
    close_display(p);
    if (!open_fullscreen_mode(p) &&
        !(p.host.fullscreen_falls_back && fall_back_to_desktop_mode(d) && open_fullscreen_mode(p)))
        return fail_display(p);
    // Black on every buffer of the flip chain before the first frame, so no
    // stale video memory flashes up.
    for (int pass = 0; pass < kFullscreenClearPasses; ++pass) {
        p.platform->display_clear(0);
        present_display(p);
    }
    set_system_cursor_visible(p, false);
    p.shell.device_ready = 0;
    return true;
}

}  // namespace

void examine_desktops(Program& p) {
    p.platform->desktop_size(p.display.desktop_width, p.display.desktop_height);
}

void compute_display_geometry(Program& p) {
    DisplayState& d = p.display;
    const bool host_window = p.host.window_width > 0 && p.host.window_height > 0;
    const float window_aspect =
        host_window ? static_cast<float>(p.host.window_width) / static_cast<float>(p.host.window_height)
                    : 0.0f;
    // A code without a ratio of its own takes the desktop's shape, and the
    // picture's then takes the screen's. A host's window that keeps the
    // picture's shape is its screen.
    d.display_aspect = aspect_ratio(d.fullscreen_aspect_mode, true);
    if (d.display_aspect == 0.0f) d.display_aspect = desktop_aspect(d);
    if (host_window && p.host.keep_picture_shape) d.display_aspect = window_aspect;
    d.internal_aspect = aspect_ratio(d.internal_aspect_mode, false);
    if (d.internal_aspect == 0.0f) d.internal_aspect = d.display_aspect;
    // Otherwise a window a host gives is filled: the picture takes its shape.
    if (host_window && !p.host.keep_picture_shape) d.internal_aspect = window_aspect;
    // The quotient is a float first and only then rounded.
    const float view_height = 512.0f / d.internal_aspect;
    d.view_height = round_to_int32(static_cast<double>(view_height));
}

std::int32_t fitted_window_width(std::int32_t width, std::int32_t height, float aspect) {
    if (width <= 0 || height <= 0 || !std::isfinite(aspect) || aspect <= 0.0f) return 0;
    auto rows = [&](std::int32_t w) {
        return std::round(static_cast<double>(w) / static_cast<double>(aspect));
    };
    // From the widest the height allows, stepping down past the rounding:
    // a few steps at most.
    const double widest = (static_cast<double>(height) + 0.5) * static_cast<double>(aspect);
    auto w = static_cast<std::int32_t>(std::min(static_cast<double>(width), std::floor(widest)));
    while (w > 0 && rows(w) > height) --w;
    if (w <= 0 || rows(w) < 1.0) return 0;
    return w;
}

std::int32_t window_width_for(const Program& p) {
    const DisplayState& d = p.display;
    const HostOptions& host = p.host;
    if (host.window_width > 0 && host.window_height > 0) return host.window_width;
    if (host.window_room_width <= 0 || host.window_room_height <= 0) return d.window_width;
    const std::int32_t asked = d.window_width_setting;
    // A room of no size (a hidden page) keeps the settings' window; a width
    // of 0 or less stays what it is, and is refused.
    const std::int32_t fitted =
        fitted_window_width(host.window_room_width, host.window_room_height, d.internal_aspect);
    if (fitted <= 0 || asked <= 0) return asked;
    return host.window_fills_room ? fitted : std::min(asked, fitted);
}

bool open_display(Program& p) {
    DisplayState& d = p.display;
    compute_display_geometry(p);
    d.window_width = window_width_for(p);
    // A window width of 0 or less has no client area; the height follows it
    // to 0 rather than going negative, and the platform refuses the display.
    if (p.host.window_width > 0 && p.host.window_height > 0) {
        d.window_width = p.host.window_width;
        d.window_height = p.host.window_height;
    } else if (d.window_width <= 0) {
        d.window_height = 0;
    } else {
        d.window_height = round_to_int32(static_cast<double>(d.window_width) /
                                         static_cast<double>(d.internal_aspect));
    }
    return p.shell.windowed != 0 ? open_window(p) : open_fullscreen(p);
}

bool reopen_display(Program& p, bool toggle) {
    ShellState& s = p.shell;
    if (s.display_request == -1) {
        s.display_request = 3;
    } else {
        release_all_textures(p);
        close_display(p);
        if (s.windowed != 0) p.platform->window_close();
    }
    // 1 - windowed, worked out in 32-bit two's complement so that a setting
    // of -2147483648 wraps instead of overflowing; any non-zero value other
    // than 1 therefore stays a window.
    if (toggle) s.windowed = static_cast<std::int32_t>(1u - static_cast<std::uint32_t>(s.windowed));
    return open_display(p);
}

void set_system_cursor_visible(Program& p, bool visible) {
    p.platform->set_cursor_visible(visible);
}

void present_display(Program& p) { p.platform->display_present(); }

bool display_is_active(Program& p) { return p.platform->display_is_active(); }

void close_display(Program& p) { p.platform->display_close(); }

namespace {

// What a display that is not open answers: nothing is drawn, nothing made.
class NoDevice final : public Device {
public:
    bool exists() override { return false; }
    bool create() override { return false; }
    bool begin_scene() override { return false; }
    void end_scene() override {}
    void set_render_state(std::uint32_t, std::uint32_t) override {}
    void set_texture_stage_state(std::uint32_t, std::uint32_t, std::uint32_t) override {}
    void set_viewport(const Viewport&) override {}
    void clear(std::uint32_t, std::uint32_t, float, std::uint32_t) override {}
    void set_texture(std::uint32_t, TextureHandle) override {}
    void draw_primitive(std::uint32_t, std::uint32_t, const ScreenVertex*, std::uint32_t,
                        std::uint32_t) override {}
    void set_default_colour_key(std::uint32_t) override {}
    TextureHandle texture_create(int, int, int, bool) override { return kNoTexture; }
    bool texture_lock(TextureHandle, LockedSurface&) override { return false; }
    void texture_unlock(TextureHandle) override {}
    void texture_set_colour_key(TextureHandle, std::uint32_t) override {}
    void texture_free(int) override {}
    bool read_back(std::vector<std::uint32_t>&, int&, int&) override { return false; }
};

}  // namespace

Device& display_device(Program& p) {
    static NoDevice none;
    Device* device = p.platform->display_device();
    return device != nullptr ? *device : none;
}

}  // namespace cw
