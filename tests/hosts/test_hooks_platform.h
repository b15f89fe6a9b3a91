// The test programs' platform: any platform, with the test switches
// (test_hooks.h) meaning the same on every backend. Every call goes through
// to the platform it wraps, except what a switch takes over:
//
//  - the seed: random_seed answers it, and nothing else changes;
//  - the virtual clock: clock_ms and sleep_ms answer from a clock of
//    microseconds that starts at 0 and moves only by the program's sleeps,
//    and a windowed present that comes sooner than 1/61 s after the
//    previous one moves it to just past that point. These
//    are the headless platform's rules, so that a backend's frames match
//    chromaweave-render's step for step; the backend's own frame limit
//    still waits in real time;
//  - the clock's start: clock_ms reads the switch's value first and moves
//    on from there as the clock underneath does (real or virtual), wrapping
//    at 2^32 ms; the backends' own readings of their clocks for their
//    frame limits are left alone;
//  - the capture: the S-th display_present first writes the back buffer as
//    a PNG. After the last capture the program is asked to end the ordinary
//    way, so that its shut-down runs: in a window window_fetch_event reports
//    the close request, in full screen keyboard_read reports Escape held.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "fake/forwarding_platform.h"
#include "hosts/test_hooks.h"

namespace cw::test {

class TestHooksPlatform final : public ForwardingPlatform {
public:
    // `device_name`, when given, names what draws the open display in the
    // line each capture writes to standard error.
    TestHooksPlatform(Platform& inner, TestHooks hooks,
                      std::function<std::string()> device_name = {});

    const TestHooks& hooks() const { return hooks_; }
    // The virtual clock, in microseconds.
    std::uint64_t virtual_clock_us() const { return virtual_us_; }

    void end_services() override;
    std::uint32_t clock_ms() override;
    void sleep_ms(std::uint32_t ms) override;
    WindowEvent window_fetch_event() override;
    bool display_open_windowed(int width, int height) override;
    bool display_open_fullscreen(int width, int height, int bits_per_pixel, const char* title,
                                 int vsync_mode, int refresh_rate) override;
    void display_close() override;
    void display_present() override;
    bool keyboard_read(std::uint8_t (&keys)[256]) override;
    std::uint64_t random_seed() override;

private:
    enum class DisplayKind { none, windowed, fullscreen };

    void capture_presentation();

    TestHooks hooks_;
    std::function<std::string()> device_name_;

    // The display the wrapped platform has open, as its answers said.
    DisplayKind display_ = DisplayKind::none;

    // The virtual clock, in microseconds, and the last windowed present on it.
    std::uint64_t virtual_us_ = 0;
    std::optional<std::uint32_t> clock_offset_ms_;  // what the clock's start adds
    std::uint64_t last_windowed_present_us_ = 0;
    bool have_windowed_present_ = false;

    // The capture, and the end it asks for.
    int presentations_ = 0;
    std::size_t next_capture_ = 0;
    bool close_request_ = false;  // window_fetch_event reports it once
    bool escape_held_ = false;    // keyboard_read reports Escape down from now on
};

}  // namespace cw::test
