/*
 * Passes calls on to the wrapped platform while keeping the state the switches need. Sleeps and
 * windowed presents advance one virtual time, which clock_ms reads. The open calls record the kind
 * of display, and that decides both whether a present is paced and how the run is ended.
 * display_present leads to the capture, and the last capture sets a flag that window_fetch_event
 * or keyboard_read answers from on a later call.
 */
#include "hosts/test_hooks_platform.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/soft/frame_view.h"
#include "platform/soft/png_writer.h"

namespace cw::test {

namespace {

// The headless platform's clock: microseconds.
constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;

constexpr int kEscapeScancode = 0x01;  // DIK_ESCAPE
constexpr std::uint8_t kKeyDown = 0x80;

}  // namespace

TestHooksPlatform::TestHooksPlatform(Platform& inner, TestHooks hooks,
                                     std::function<std::string()> device_name)
    : ForwardingPlatform(inner), hooks_(std::move(hooks)), device_name_(std::move(device_name)) {}

// Forgets the display, so a later present is not paced against an old window. The virtual time and
// the capture count carry on.
void TestHooksPlatform::end_services() {
    inner_.end_services();
    display_ = DisplayKind::none;
    have_windowed_present_ = false;
}

// --- the clock -------------------------------------------------------------------
std::uint32_t TestHooksPlatform::clock_ms() {
    const std::uint32_t own =
        hooks_.virtual_clock ? static_cast<std::uint32_t>(virtual_us_ / 1000) : inner_.clock_ms();
    if (!hooks_.clock_start_ms) return own;
    // Fixed at the first reading, so the clock starts at the switch's value
    // and then moves with the clock underneath, wrapping where it would.
    if (!clock_offset_ms_) clock_offset_ms_ = *hooks_.clock_start_ms - own;
    // Unsigned arithmetic does the wrapping. With a start of 4294967290 and a first reading of
    // 1000, a reading of 1010 gives 4.
    return own + *clock_offset_ms_;
}

void TestHooksPlatform::sleep_ms(std::uint32_t ms) {
    // Only the virtual clock sleeps: the run goes as fast as the backend
    // draws and presents.
    if (hooks_.virtual_clock)
        virtual_us_ += std::uint64_t{ms} * 1000;
    else
        inner_.sleep_ms(ms);
}

// --- the display -----------------------------------------------------------------
bool TestHooksPlatform::display_open_windowed(int width, int height) {
    // A newly opened window has no earlier present to be paced against, so its first one never
    // moves the clock.
    have_windowed_present_ = false;
    const bool opened = inner_.display_open_windowed(width, height);
    display_ = opened ? DisplayKind::windowed : DisplayKind::none;
    return opened;
}

bool TestHooksPlatform::display_open_fullscreen(int width, int height, int bits_per_pixel,
                                                const char* title, int vsync_mode,
                                                int refresh_rate) {
    have_windowed_present_ = false;
    const bool opened = inner_.display_open_fullscreen(width, height, bits_per_pixel, title,
                                                       vsync_mode, refresh_rate);
    display_ = opened ? DisplayKind::fullscreen : DisplayKind::none;
    return opened;
}

void TestHooksPlatform::display_close() {
    inner_.display_close();
    display_ = DisplayKind::none;
    have_windowed_present_ = false;
}

void TestHooksPlatform::display_present() {
    const bool windowed = display_ == DisplayKind::windowed;
    // Multiplying avoids a rounded interval. At 61 presents per second a gap of up to 16393
    // microseconds is too soon, and the clock is set to 16394 after the last present, the first
    // gap that passes. It therefore only moves forward here.
    if (hooks_.virtual_clock && windowed && have_windowed_present_ &&
        (virtual_us_ - last_windowed_present_us_) * std::uint64_t{kWindowedPresentsPerSecond} <=
            kMicrosecondsPerSecond)
        virtual_us_ = last_windowed_present_us_ +
                      kMicrosecondsPerSecond / std::uint64_t{kWindowedPresentsPerSecond} + 1;
    capture_presentation();
    inner_.display_present();
    if (windowed) {
        last_windowed_present_us_ = virtual_us_;
        have_windowed_present_ = true;
    }
}

void TestHooksPlatform::capture_presentation() {
    if (!hooks_.capturing() || next_capture_ >= hooks_.capture_steps.size()) return;
    ++presentations_;
    // Equality is enough because the steps are ascending, without repeats and start at 1 or above,
    // so the count cannot skip past one.
    if (presentations_ != hooks_.capture_steps[next_capture_]) return;
    // Advanced before the capture is tried: a failed one is not repeated, and a failed last one
    // still ends the program.
    ++next_capture_;
    // Before the present: the back buffer holds the whole of the frame
    // about to be shown (a flip would hand back an older one).
    std::vector<std::uint32_t> pixels;
    int width = 0, height = 0;
    Device* device = inner_.display_device();
    const std::string file = hooks_.capture_file(presentations_);
    if (device != nullptr && device->read_back(pixels, width, height) &&
        write_png_rgb(file, FrameView{pixels.data(), width, height, width})) {
        const std::string drawn_by = device_name_ ? " (" + device_name_() + ")" : std::string();
        std::fprintf(stderr, "chromaweave-test: presentation %d captured in %s%s\n", presentations_,
                     file.c_str(), drawn_by.c_str());
    } else {
        std::fprintf(stderr, "chromaweave-test: cannot capture presentation %d in %s\n",
                     presentations_, file.c_str());
    }
    std::fflush(stderr);
    if (next_capture_ < hooks_.capture_steps.size()) return;
    if (display_ == DisplayKind::fullscreen)
        escape_held_ = true;
    else
        close_request_ = true;
}

// --- the end the capture asks for ----------------------------------------------------
WindowEvent TestHooksPlatform::window_fetch_event() {
    // Answered ahead of the wrapped platform, which is not asked on this call.
    if (close_request_) {
        close_request_ = false;
        return WindowEvent::close_request;
    }
    return inner_.window_fetch_event();
}

// The wrapped keyboard is read first so that real keys stay visible beside Escape. If that read
// fails the table is cleared, leaving Escape alone down, and the call still reports success so
// that the caller looks at it.
bool TestHooksPlatform::keyboard_read(std::uint8_t (&keys)[256]) {
    const bool read = inner_.keyboard_read(keys);
    if (!escape_held_) return read;
    if (!read) std::fill(std::begin(keys), std::end(keys), std::uint8_t{0});
    keys[kEscapeScancode] = kKeyDown;
    return true;
}

// The optional tells a seed of 0 from no seed, so 0 is used as given.
std::uint64_t TestHooksPlatform::random_seed() {
    return hooks_.seed ? *hooks_.seed : inner_.random_seed();
}

}  // namespace cw::test
