// The platform seam: every service the program asks of the machine, and
// nothing else. The core (shell/, config/, art/, render/, input/) talks to
// the machine only through this class, so it never includes an OS or
// graphics header and never knows which backend runs underneath.
//
// Backends: platform/win32 (Win32, DirectDraw 7, Direct3D 7, DirectInput 7),
// platform/desktop (SDL2 and OpenGL), platform/web (a browser page: WebGL 2
// or a 2D canvas), platform/headless (virtual display, virtual clock and
// files). What draws is a Device (device.h), handed out by
// the open display; platform/soft has the software one any backend may use.
// tests/fake keeps a recording fake.
//
// A new port implements every pure virtual function below; there are no
// optional services except where a comment says the call may do nothing.
// Results are reported the way the program uses them: most of them are
// ignored by design, and nothing here throws. The process's end is the
// program's entry point's: its main returns the exit status.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/device.h"

namespace cw {

// An open file, owned by the backend.
struct PlatformFile;

// ---------------------------------------------------------------------------
class Platform {
public:
    virtual ~Platform() = default;

    // --- start and end ------------------------------------------------------
    // Starts windows and events, message boxes, files and the desktop query.
    virtual void start_services() = 0;
    // Ends them in the program's order: windows, open files, loaded libraries,
    // 3-D objects, image objects, display and DirectDraw, keyboard and DirectInput.
    virtual void end_services() = 0;

    // --- desktop ------------------------------------------------------------
    // Current size of the primary display (the first enumerated device, else
    // the primary screen's size as the system reports it).
    virtual void desktop_size(int& width, int& height) = 0;

    // --- desktop composition (may do nothing where there is none) ------------
    // Loads the composition library; true when it loaded.
    virtual bool composition_load() = 0;
    // True when the loaded library has the composition switch.
    virtual bool composition_has_switch() = 0;
    // Switches composition on (true) or off (false); only after has_switch.
    virtual void composition_enable(bool enable) = 0;
    // Frees the library.
    virtual void composition_free() = 0;

    // --- clock --------------------------------------------------------------
    // The 32-bit millisecond clock (timeGetTime); it wraps.
    virtual std::uint32_t clock_ms() = 0;
    // Sleeps about this many milliseconds.
    virtual void sleep_ms(std::uint32_t ms) = 0;
    // High-resolution counter and its ticks per second.
    virtual std::uint64_t counter_now() = 0;
    virtual std::uint64_t counter_frequency() = 0;
    // System timer resolution requests (timeBeginPeriod / timeEndPeriod).
    virtual void timer_begin_period(std::uint32_t ms) = 0;
    virtual void timer_end_period(std::uint32_t ms) = 0;

    // --- window -------------------------------------------------------------
    // Opens the program's centred top-level window with an exact client area
    // (caption, system menu, minimise box; no sizing border).
    virtual void window_open(int client_width, int client_height, const char* title) = 0;
    // Destroys the program's window, if any.
    virtual void window_close() = 0;
    // Fetches one pending window event without waiting: 0 none left,
    // 16 the close request, any other value an event that was only dispatched.
    virtual int window_fetch_event() = 0;
    // True when the foreground window is the program's own window.
    virtual bool window_is_foreground() = 0;

    // --- display ------------------------------------------------------------
    // Opens a windowed display in the program's window's client area at (0, 0).
    virtual bool display_open_windowed(int width, int height) = 0;
    // Opens an exclusive full-screen display on the backend's own window.
    virtual bool display_open_fullscreen(int width, int height, int bits_per_pixel,
                                         const char* title, int vsync_mode,
                                         int refresh_rate) = 0;
    // Releases the device, every texture, the surfaces; no-op when none is open.
    virtual void display_close() = 0;
    // Fills the whole back buffer with 0x00RRGGBB.
    virtual void display_clear(std::uint32_t rgb) = 0;
    // Shows the finished back buffer (full screen: dispatches messages first).
    virtual void display_present() = 0;
    // Full screen: its window is activated. Window: the window is in front.
    virtual bool display_is_active() = 0;
    // Sends WM_SYSCOMMAND / SC_MINIMIZE to the display's window, synchronously.
    virtual void display_send_minimise() = 0;

    // --- cursor -------------------------------------------------------------
    // ShowCursor: moves the display counter up (true) or down; returns it.
    virtual int cursor_show(bool show) = 0;

    // --- message box --------------------------------------------------------
    // Shows title and text with an OK button; returns when confirmed.
    virtual void message_box(const char* title, const char* text) = 0;

    // --- the display's device -------------------------------------------------
    // The device of the open display: its textures and its fixed-function
    // 3-D device (device.h). Null while no display is open; a display that
    // is closed or reopened takes its device with it, so the pointer is not
    // kept across either.
    virtual Device* display_device() = 0;

    // --- keyboard -----------------------------------------------------------
    // Sets up the keyboard device (DirectInput 7, 256-byte data format).
    virtual bool keyboard_setup() = 0;
    // Cooperative level (non-exclusive, foreground, no Windows key) for the
    // current display's window, then Acquire; results are not used.
    virtual void keyboard_acquire() = 0;
    // Reads the 256 key bytes by DirectInput scan code (bit 0x80 = down).
    virtual bool keyboard_read(std::uint8_t (&keys)[256]) = 0;

    // --- mouse --------------------------------------------------------------
    // Physical button 1 (left) or 2 (right): down now or pressed since last asked.
    virtual bool mouse_button(int button) = 0;
    // Desktop pointer position.
    virtual void pointer_desktop(int& x, int& y) = 0;
    // Pointer inside the program's client area; each -1 when outside or no window.
    virtual void pointer_client(int& x, int& y) = 0;
    // Moves the system pointer, desktop pixels.
    virtual void pointer_set(int x, int y) = 0;

    // --- files and environment ----------------------------------------------
    // Reads a whole existing regular file (read-only and shared files too),
    // never waiting; false if it cannot be opened or read, is not a regular
    // file (a folder, a FIFO, a device, a missing file), or is larger than
    // max_size bytes, of which nothing is then read.
    virtual bool file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                               std::size_t max_size) = 0;
    // Starts replacing the file: a new file, made exclusively beside it; null
    // when none can be made there (a missing or read-only folder, a folder
    // or a file that may not be written at the path).
    virtual PlatformFile* file_create(const std::string& path) = 0;
    // Puts exactly these bytes in the file's place, whole: written to the new
    // file, flushed to the disk, renamed over the path (a link there is
    // replaced, not followed). False when the system refused any of it; the
    // path then holds what it held.
    virtual bool file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                                       std::size_t size) = 0;
    // Ends the replacement: with nothing put in place, a path where nothing
    // was gets an empty file, one where something was keeps it.
    virtual void file_close(PlatformFile* file) = 0;
    // The per-user application-data folder (APPDATA, $XDG_CONFIG_HOME, ...);
    // false when the system gives none.
    virtual bool user_data_root(std::string& out) = 0;
    // The separator the platform's paths use.
    virtual char path_separator() = 0;
    // Creates one folder level; the outcome is not used.
    virtual void create_directory(const std::string& path) = 0;

    // --- randomness ---------------------------------------------------------
    // A seed for the art's generator, taken once per run.
    virtual std::uint64_t random_seed() = 0;
};

}  // namespace cw
