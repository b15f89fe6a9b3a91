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

// What the program's window tells the program (Platform::window_fetch_event).
enum class WindowEvent {
    none,           // nothing is pending
    close_request,  // the window is asked to close: its close box, the system's
                    // close, or the host that owns it going away
    other,          // anything else; the backend has handled it
};

// A windowed display presents at most this many pictures a second, whatever
// the program's pacing: a picture that comes sooner waits for its time.
inline constexpr int kWindowedPresentsPerSecond = 61;

// ---------------------------------------------------------------------------
class Platform {
public:
    virtual ~Platform() = default;

    // --- start and end ------------------------------------------------------
    // Starts windows and events, message boxes, files and the desktop query.
    virtual void start_services() = 0;
    // Ends them in the program's order: windows, open files, loaded libraries,
    // the device and its textures, the display, the keyboard.
    virtual void end_services() = 0;

    // --- desktop ------------------------------------------------------------
    // Current size of the primary display, in pixels.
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
    // A 32-bit millisecond clock; it wraps.
    virtual std::uint32_t clock_ms() = 0;
    // Sleeps about this many milliseconds.
    virtual void sleep_ms(std::uint32_t ms) = 0;
    // Asks for (and ends asking for) sleeps and clock readings this many
    // milliseconds fine; may do nothing where the system's timers are fine
    // anyway. Each begin has its end, with the same value.
    virtual void timer_begin_period(std::uint32_t ms) = 0;
    virtual void timer_end_period(std::uint32_t ms) = 0;

    // --- window -------------------------------------------------------------
    // Opens the program's centred top-level window with an exact client area
    // (caption, system menu, minimise box; no sizing border).
    virtual void window_open(int client_width, int client_height, const char* title) = 0;
    // Destroys the program's window, if any.
    virtual void window_close() = 0;
    // Fetches one pending window event without waiting; none when none is left.
    virtual WindowEvent window_fetch_event() = 0;
    // True when the foreground window is the program's own window.
    virtual bool window_is_foreground() = 0;

    // --- display ------------------------------------------------------------
    // Opens a windowed display in the program's window's client area at (0, 0).
    virtual bool display_open_windowed(int width, int height) = 0;
    // Opens an exclusive full-screen display at this mode on the backend's own
    // window, which hides the pointer while it is open. `vsync_mode` and
    // `refresh_rate` are the settings' Vsync and RefreshRate (0 presents at
    // once, 1 at the vertical blank, 2 just before it; a rate of 0 is the
    // display's default).
    virtual bool display_open_fullscreen(int width, int height, int bits_per_pixel,
                                         const char* title, int vsync_mode, int refresh_rate) = 0;
    // Releases the device, every texture, the surfaces; no-op when none is open.
    virtual void display_close() = 0;
    // Fills the whole back buffer with 0x00RRGGBB.
    virtual void display_clear(std::uint32_t rgb) = 0;
    // Shows the finished back buffer (in full screen it also handles what
    // the system has for the display's window meanwhile).
    virtual void display_present() = 0;
    // Full screen: its window is activated. Window: the window is in front.
    virtual bool display_is_active() = 0;
    // Minimises the display's window, as the system's own command would;
    // returns once the system has acted on it.
    virtual void display_send_minimise() = 0;

    // --- pointer --------------------------------------------------------------
    // Shows or hides the system pointer over the program's window and full
    // screen. Either call sets it, however often it came before.
    virtual void set_cursor_visible(bool visible) = 0;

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
    // Sets up the keyboard; false when there is none to read.
    virtual bool keyboard_setup() = 0;
    // Ties the keyboard to the current display's window, shared with other
    // programs and read only while that window is in front; results are not used.
    virtual void keyboard_acquire() = 0;
    // Reads the state of every key, 256 bytes indexed by the keys' scan codes
    // (key_positions.h), bit 0x80 set while the key is down.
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
    // The per-user folder where programs keep their data; false when the
    // system gives none.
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
