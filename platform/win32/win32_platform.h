// The program's own platform: Win32 windows and files, winmm's clock,
// DirectDraw 7 for the display, Direct3D 7 for the device and DirectInput 7
// for the keyboard. DirectDraw and DirectInput are loaded at run time, so
// the program starts (and reports a display it cannot open) on a system
// without them.
#pragma once

// First: the seam names Direct3D's states and values itself, and some of
// them are macros in the Direct3D headers.
#include "platform/platform.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#ifndef DIRECTINPUT_VERSION
#define DIRECTINPUT_VERSION 0x0700
#endif

// windows.h comes before the DirectX headers.
// clang-format off
#include <windows.h>
#include <mmsystem.h>
#include <ddraw.h>
#include <d3d.h>
#include <dinput.h>
// clang-format on

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace cw {

class Win32Device;

namespace files {
class Replacement;
}

// What the entry point asks of this system on top of the core's HostOptions,
// set before the services start.
struct Win32Hosting {
    // Not null: the program's window is a child filling this window's client
    // area (a screen saver's preview), and the program is asked to end once
    // this window is gone.
    HWND parent = nullptr;
    // While the services run, neither the screen saver nor the display's
    // power-down starts: the program is what the user is watching.
    bool keep_awake = false;
    // The full screen blacks out every monitor but the one it takes.
    bool cover_other_monitors = false;
    // Nobody is there to answer a message box (a screen saver, its
    // preview): a message is one line on the debugger's output instead.
    bool no_message_box = false;
    // A turn of the mouse wheel reads once as a press of button 2, so that
    // a screen saver ends on it as on any button (the wheel has no state to
    // poll, only messages).
    bool wheel_as_button = false;
};

struct DisplayModeSize {
    int width, height;
    bool operator==(const DisplayModeSize&) const = default;
};

class Win32Platform final : public Platform {
public:
    Win32Platform();
    ~Win32Platform() override;
    Win32Platform(const Win32Platform&) = delete;
    Win32Platform& operator=(const Win32Platform&) = delete;

    void set_hosting(const Win32Hosting& hosting) { hosting_ = hosting; }
    // The sizes of the full-screen modes of this many bits per pixel that
    // DirectDraw offers, smallest first, each once; none without DirectDraw.
    std::vector<DisplayModeSize> fullscreen_modes(int bits_per_pixel);

    void start_services() override;
    void end_services() override;

    void desktop_size(int& width, int& height) override;

    bool composition_load() override;
    bool composition_has_switch() override;
    void composition_enable(bool enable) override;
    void composition_free() override;

    std::uint32_t clock_ms() override;
    void sleep_ms(std::uint32_t ms) override;
    void timer_begin_period(std::uint32_t ms) override;
    void timer_end_period(std::uint32_t ms) override;

    void window_open(int client_width, int client_height, const char* title) override;
    void window_close() override;
    WindowEvent window_fetch_event() override;
    bool window_is_foreground() override;

    bool display_open_windowed(int width, int height) override;
    bool display_open_fullscreen(int width, int height, int bits_per_pixel, const char* title,
                                 int vsync_mode, int refresh_rate) override;
    void display_close() override;
    void display_clear(std::uint32_t rgb) override;
    void display_present() override;
    bool display_is_active() override;
    void display_send_minimise() override;

    void set_cursor_visible(bool visible) override;
    void message_box(const char* title, const char* text) override;

    Device* display_device() override;

    bool keyboard_setup() override;
    void keyboard_acquire() override;
    bool keyboard_read(std::uint8_t (&keys)[256]) override;

    bool mouse_button(int button) override;
    void pointer_desktop(int& x, int& y) override;
    void pointer_client(int& x, int& y) override;
    void pointer_set(int x, int y) override;

    bool file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                       std::size_t max_size) override;
    PlatformFile* file_create(const std::string& path) override;
    bool file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                               std::size_t size) override;
    void file_close(PlatformFile* file) override;
    bool user_data_root(std::string& out) override;
    char path_separator() override;
    void create_directory(const std::string& path) override;

    std::uint64_t random_seed() override;

private:
    enum class DisplayKind { none, windowed, fullscreen };

    static LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);
    LRESULT handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

    void register_window_classes();
    // The performance counter, counter_frequency_ ticks a second.
    std::uint64_t counter_now();
    HWND display_window() const;
    void close_all_windows();
    void cover_other_monitors();
    void uncover_monitors();

    // DirectDraw and its Direct3D interface, made on the first display open.
    bool start_display_service();
    void stop_display_service();
    bool create_windowed_surfaces(int width, int height);
    bool create_fullscreen_surfaces();
    void release_surfaces();
    void present_windowed();
    void present_into_child();
    void present_fullscreen();
    void flip_fullscreen();
    void restore_fullscreen();
    void wait_for_scan_line(long line, bool sleep_between_polls, std::uint64_t give_up_ticks);

    void stop_keyboard_service();

    Win32Hosting hosting_;
    bool awake_requested_ = false;
    bool parent_gone_reported_ = false;
    bool button_was_down_[2] = {false, false};  // mouse_button's last answers, left and right

    HINSTANCE instance_ = nullptr;
    bool classes_registered_ = false;
    HWND window_ = nullptr;             // the program's window
    HWND fullscreen_window_ = nullptr;  // the platform's own, for exclusive mode
    std::vector<HWND> monitor_covers_;  // black, over the monitors the full screen leaves
    bool close_requested_ = false;
    bool wheel_turned_ = false;  // since the last read of button 2, with wheel_as_button

    HMODULE composition_library_ = nullptr;
    FARPROC enable_composition_ = nullptr;

    HMODULE ddraw_library_ = nullptr;
    IDirectDraw7* ddraw_ = nullptr;
    IDirect3D7* d3d_ = nullptr;

    DisplayKind display_ = DisplayKind::none;
    IDirectDrawSurface7* front_ = nullptr;
    IDirectDrawSurface7* back_ = nullptr;
    IDirectDrawClipper* clipper_ = nullptr;
    int display_width_ = 0, display_height_ = 0;
    int display_bits_ = 0, vsync_mode_ = 0, refresh_rate_ = 0;
    bool fullscreen_active_ = false;
    bool fullscreen_cursor_hidden_ = false;
    bool fullscreen_period_ = false;
    bool exclusive_ = false;
    std::uint64_t frame_limit_ticks_ = 0;  // windowed: least counter ticks between presents
    std::uint64_t last_present_ticks_ = 0;

    std::unique_ptr<Win32Device> device_;  // while a display is open

    HMODULE dinput_library_ = nullptr;
    IDirectInput7A* dinput_ = nullptr;
    IDirectInputDevice7A* keyboard_ = nullptr;

    std::set<PlatformFile*> files_;  // each a files::Replacement

    std::uint64_t counter_frequency_ = 0;
};

}  // namespace cw
