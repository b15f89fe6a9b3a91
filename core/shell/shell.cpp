// The program's lifecycle: start-up, the paced frame loop, shut-down.
#include "shell/shell.h"

#include <cstdint>
#include <limits>
#include <vector>

#include "art/art.h"
#include "art/catalogue.h"
#include "config/settings.h"
#include "input/input.h"
#include "render/renderer.h"
#include "shell/display.h"

namespace cw {

namespace {

constexpr std::uint32_t kTimerPeriodMs = 2;
constexpr std::int32_t kStepMs = 16;
constexpr std::int32_t kSkippingStepMs = 32;
constexpr std::uint32_t kUnfocusedSleepMs = 40;
constexpr std::uint32_t kOpaqueBlack = 0xFF000000;

// The slot the next step waits for, in milliseconds from the last paced
// step; 0 for a step that is not paced. With frame skipping only every
// second step is: the one whose render flag the step is about to turn on.
std::int32_t next_slot_ms(const ShellState& s) {
    if (s.frame_skip != 0) return s.render_this_frame == 0 ? kSkippingStepMs : 0;
    return kStepMs;
}

// How long from `now` until `slot_ms` have passed since the last paced step;
// 0 once they have. The clock is 32 bits and wraps about every 49 days;
// taking the difference as a signed 32-bit value keeps the comparison right
// across the wrap, and the remainder is worked out in 64 bits so that a
// difference near -2^31 does not overflow.
std::int32_t wait_for_slot(const ShellState& s, std::uint32_t now, std::int32_t slot_ms) {
    const std::int32_t passed = static_cast<std::int32_t>(now - s.last_frame_time_ms);
    if (passed >= slot_ms) return 0;
    const std::int64_t wait = std::int64_t{slot_ms} - passed;
    constexpr std::int64_t kMost = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(wait > kMost ? kMost : wait);
}

// Waits until `slot_ms` have passed since the last paced step, then starts
// the next slot from a fresh reading. Sleeping 1 ms at a time (rather than
// the whole remainder) keeps the release close to the slot's edge. A step
// that overran waits not at all, and the lost time is not made up later.
void pace(Program& p, std::int32_t slot_ms) {
    ShellState& s = p.shell;
    std::uint32_t now = p.platform->clock_ms();
    while (wait_for_slot(s, now, slot_ms) > 0) {
        p.platform->sleep_ms(1);
        now = p.platform->clock_ms();
    }
    const std::uint32_t released = p.platform->clock_ms();
    // The clock's own difference is right across its wrap; summed into 64
    // bits it stays right past 2^31 ms (24.9 days) and 2^32 ms (49.7 days)
    // of running, where the 32-bit difference from the start would turn
    // negative or begin again, and bring back the logo's fade.
    s.elapsed_ms += released - s.last_frame_time_ms;
    s.last_frame_time_ms = released;
}

void preset_vertices(std::vector<ScreenVertex>& pool) {
    // The renderer writes only x, y, colour, u and v; depth and rhw never change.
    for (ScreenVertex& v : pool) {
        v.z = 0.5f;
        v.rhw = 1.0f;
    }
}

}  // namespace

void create_collections(Program& p) {
    p.render.quad_list.clear();
    p.render.vertex_pool_large.assign(kVertexPoolLargeSize, ScreenVertex{});
    p.render.vertex_pool_small.assign(kVertexPoolSmallSize, ScreenVertex{});
    p.catalogue.image_table.assign(kImageTableSize, ImageSlot{});
    p.art.layer_list.clear();
    p.art.image_in_use.assign(kImageTableSize, 0);
    p.render.draw_viewport.dvMinZ = 0.0f;
    p.render.draw_viewport.dvMaxZ = 1.0f;
}

void start_program(Program& p) {
    p.platform->start_services();
    create_collections(p);
    initialise_program(p);
    setup_image_catalogue(p);
    enter_art(p);
}

int run_program(Program& p) {
    ProgramRun run(p);
    run.start();
    // The first step always runs.
    while (!run.step().ended) {
    }
    return run.finish();
}

void ProgramRun::start() { start_program(p_); }

StepResult ProgramRun::step() {
    if (last_.ended) return last_;
    run_frame(p_);
    if (p_.shell.display_failed != 0 || p_.shell.quit_requested != 0)
        last_ = StepResult{true, p_.shell.exit_code};
    return last_;
}

void ProgramRun::request(HostRequest request) {
    ShellState& s = p_.shell;
    switch (request) {
        case HostRequest::leave_fullscreen:
            if (s.windowed == 0 && p_.host.toggle) s.display_request = 1;
            break;
        case HostRequest::reopen_display:
            s.reopen_requested = 1;
            break;
        case HostRequest::desktop_changed: {
            DisplayState& d = p_.display;
            const DisplayState before = d;
            examine_desktops(p_);
            if (d.fullscreen_follows_desktop) {
                d.fullscreen_width = d.desktop_width;
                d.fullscreen_height = d.desktop_height;
            }
            compute_display_geometry(p_);
            // The letterbox follows the new shape at the next rendered frame
            // by itself; only a new mode size needs the display afresh.
            const bool full_screen_moved = d.fullscreen_width != before.fullscreen_width ||
                                           d.fullscreen_height != before.fullscreen_height;
            const bool window_moved = d.internal_aspect != before.internal_aspect ||
                                      window_width_for(p_) != d.window_width;
            if (s.display_request != -1 && (s.windowed != 0 ? window_moved : full_screen_moved))
                s.reopen_requested = 1;
            break;
        }
    }
}

void ProgramRun::set_window_room(std::int32_t width, std::int32_t height) {
    ShellState& s = p_.shell;
    p_.host.window_room_width = width;
    p_.host.window_room_height = height;
    if (s.display_request != -1 && s.windowed != 0 && window_width_for(p_) != p_.display.window_width)
        s.reopen_requested = 1;
}

std::int32_t ProgramRun::wait_ms() const { return next_step_wait_ms(p_); }

bool ProgramRun::drew() const {
    const ShellState& s = p_.shell;
    return s.display_failed == 0 && s.device_ready == 1 && s.render_this_frame == 1;
}

int ProgramRun::finish() {
    if (!finished_) {
        finished_ = true;
        // A display that could not be opened skips the orderly shut-down on
        // purpose: nothing of the run is saved.
        if (p_.shell.display_failed == 0) shut_down_program(p_);
        p_.platform->end_services();
    }
    return p_.shell.exit_code;
}

void initialise_program(Program& p) {
    ShellState& s = p.shell;
    DisplayState& d = p.display;
    Platform& platform = *p.platform;

    examine_desktops(p);

    // Desktop composition stays off while we run; it costs the presentation
    // its timing. Where there is no such switch, nothing is touched.
    s.composition_library = platform.composition_load();
    if (s.composition_library) {
        s.enable_composition = platform.composition_has_switch();
        if (s.enable_composition) platform.composition_enable(false);
    }

    load_settings(p);

    s.device_ready = 0;
    s.display_request = -1;
    s.minimize_request = 0;
    s.quit_requested = 0;
    s.render_this_frame = 1;
    reset_input(p);

    // Only the width decides: a width with no height asks the platform for
    // a mode of height 0, which it refuses, and that is reported.
    d.fullscreen_follows_desktop = d.fullscreen_width == 0;
    if (d.fullscreen_width == 0) {
        d.fullscreen_width = d.desktop_width;
        d.fullscreen_height = d.desktop_height;
    }
    d.window_width_setting = d.window_width;

    preset_vertices(p.render.vertex_pool_large);
    preset_vertices(p.render.vertex_pool_small);

    compute_display_geometry(p);
    p.render.background_colour = kOpaqueBlack;

    // The display and 3-D services start with the platform; a display that
    // cannot be opened is reported when the first step opens it.
    setup_keyboard(p);

    platform.timer_begin_period(kTimerPeriodMs);
    s.start_time_ms = platform.clock_ms();
    s.last_frame_time_ms = s.start_time_ms;
    s.elapsed_ms = 0;

    seed_random(p, platform.random_seed());
}

void run_frame(Program& p) {
    ShellState& s = p.shell;
    Platform& platform = *p.platform;

    // A request made during the previous step is handled here, before anything
    // else, so the step that follows already runs on the new display.
    // A display that cannot be opened ends the step, and the program, there.
    // Either opening also answers a host's request to open the display afresh.
    const bool reopen = s.reopen_requested != 0;
    s.reopen_requested = 0;
    if (s.display_request == -1) {
        if (!reopen_display(p, false)) return;
    } else if (s.display_request == 1) {
        s.display_request = 3;
        if (!reopen_display(p, true)) return;
    } else if (reopen) {
        if (!reopen_display(p, false)) return;
    }

    // In full screen the presentation pumps the messages instead.
    if (s.windowed != 0) {
        for (WindowEvent event = platform.window_fetch_event(); event != WindowEvent::none;
             event = platform.window_fetch_event()) {
            if (event == WindowEvent::close_request) s.quit_requested = 1;
        }
    }

    // With frame skipping, input and the art still run every step; only
    // waiting, presenting and rendering happen on every second one, so the
    // art keeps its pace and the picture rate halves.
    const std::int32_t slot_ms = next_slot_ms(s);
    if (s.frame_skip != 0) s.render_this_frame = 1 - s.render_this_frame;
    if (slot_ms > 0) pace(p, slot_ms);

    // Shows what the previous rendering step drew.
    if (s.render_this_frame == 1) present_display(p);

    // A window always counts as focused, so the art runs behind other windows.
    const bool focused = s.windowed != 0 || display_is_active(p);
    if (focused) {
        if (s.device_ready == 0) {
            setup_device(p);
            s.device_ready = 1;
        }
        read_input(p);
        update_art(p);
        if (s.render_this_frame == 1) {
            if (p.host.draw_frame)
                p.host.draw_frame(p);
            else
                render_frame(p);
        }
        p.render.quad_list.clear();
        // One message per held Alt+Tab: the input step re-arms it.
        if (s.minimize_request == 1) {
            s.minimize_request = 2;
            platform.display_send_minimise();
        }
    } else if (p.host.end_on_focus_loss) {
        s.quit_requested = 1;
    } else {
        // Without the focus we keep no textures and barely run; the art's
        // textures come back on demand once it returns.
        if (s.device_ready == 1) {
            release_all_textures(p);
            s.device_ready = 0;
        }
        platform.sleep_ms(kUnfocusedSleepMs);
    }
}

std::int32_t next_step_wait_ms(const Program& p) {
    const std::int32_t slot_ms = next_slot_ms(p.shell);
    if (slot_ms == 0) return 0;
    return wait_for_slot(p.shell, p.platform->clock_ms(), slot_ms);
}

void shut_down_program(Program& p) {
    ShellState& s = p.shell;
    release_all_textures(p);
    if (s.save_prefs_on_exit != 0) save_preferences(p);
    // A window that held a windowed display goes with the platform services.
    close_display(p);
    p.platform->timer_end_period(kTimerPeriodMs);
    if (s.composition_library) {
        if (s.enable_composition) p.platform->composition_enable(true);
        p.platform->composition_free();
    }
}

}  // namespace cw
