// The platform seam: every service the program asks of the machine, and
// nothing else. The core (shell/, config/, art/, render/, input/) talks to
// the machine only through this class, so it never includes an OS or
// graphics header and never knows which backend runs underneath.
//
// Backends: platform/win32 (Win32, DirectDraw 7, Direct3D 7, DirectInput 7),
// platform/desktop (SDL2 and OpenGL), platform/headless (virtual display,
// virtual clock, software device). tests/fake keeps a recording fake.
//
// A new port implements every pure virtual function below; there are no
// optional services except where a comment says the call may do nothing.
// Results are reported the way the program uses them: most of them are
// ignored by design, and nothing here throws except exit_process.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace cw {

// ---------------------------------------------------------------------------
// Shared records of the device subset. Names and values follow Direct3D 7 so
// the win32 device is a pass-through and a recording fake can be read
// against the renderer's call list.

// Pre-transformed, lit, textured vertex (D3DFVF_XYZRHW | D3DFVF_DIFFUSE |
// D3DFVF_TEX1): x and y in back-buffer pixels, colour 0xAARRGGBB.
struct ScreenVertex {
    float x, y, z, rhw;
    std::uint32_t diffuse;
    float tu, tv;
};
static_assert(sizeof(ScreenVertex) == 28, "ScreenVertex is the 28-byte D3D vertex");

inline constexpr std::uint32_t kScreenVertexFvf = 0x144;

// D3DVIEWPORT7.
struct Viewport {
    std::uint32_t dwX, dwY, dwWidth, dwHeight;
    float dvMinZ, dvMaxZ;
};

// Render states, texture stage states and their values, as Direct3D 7 numbers them.
enum RenderState : std::uint32_t {
    D3DRENDERSTATE_SRCBLEND = 19,
    D3DRENDERSTATE_DESTBLEND = 20,
    D3DRENDERSTATE_CULLMODE = 22,
    D3DRENDERSTATE_ALPHABLENDENABLE = 27,
    D3DRENDERSTATE_COLORKEYENABLE = 41,
    D3DRENDERSTATE_LIGHTING = 137,
    D3DRENDERSTATE_AMBIENT = 139,
};

enum TextureStageState : std::uint32_t {
    D3DTSS_COLOROP = 1,
    D3DTSS_COLORARG1 = 2,
    D3DTSS_COLORARG2 = 3,
    D3DTSS_ALPHAOP = 4,
    D3DTSS_ALPHAARG1 = 5,
    D3DTSS_ALPHAARG2 = 6,
    D3DTSS_ADDRESS = 12,
    D3DTSS_MAGFILTER = 16,
    D3DTSS_MINFILTER = 17,
};

enum : std::uint32_t {
    D3DBLEND_ONE = 2,
    D3DBLEND_SRCCOLOR = 3,
    D3DBLEND_INVSRCCOLOR = 4,
    D3DBLEND_SRCALPHA = 5,
    D3DBLEND_INVSRCALPHA = 6,

    D3DTOP_DISABLE = 1,
    D3DTOP_SELECTARG1 = 2,
    D3DTOP_SELECTARG2 = 3,
    D3DTOP_MODULATE = 4,

    D3DTA_DIFFUSE = 0,
    D3DTA_TEXTURE = 2,

    D3DTADDRESS_CLAMP = 3,
    D3DTFG_POINT = 1,
    D3DTFG_LINEAR = 2,
    D3DTFN_POINT = 1,
    D3DTFN_LINEAR = 2,

    D3DCULL_NONE = 1,
    D3DCLEAR_TARGET = 1,
    D3DPT_TRIANGLELIST = 4,
};

// A texture surface, owned by the backend. The core only passes it back.
struct Texture;
using TextureHandle = Texture*;

// Pixel layout of a locked texture surface.
struct PixelFormat {
    int bits_per_pixel;  // 16, 24 or 32
    std::uint32_t red_mask, green_mask, blue_mask, alpha_mask;
};

// A locked texture surface: rows of `pitch` bytes from the top row down.
struct LockedSurface {
    void* bits;
    int pitch;
    int width, height;
    PixelFormat format;
};

// Thrown by a backend's exit_process when it ends the program by unwinding
// to its entry point instead of ending the OS process on the spot.
struct ProcessExit {
    int code;
};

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
    // Ends the process with the code; does not return (may throw ProcessExit).
    [[noreturn]] virtual void exit_process(int code) = 0;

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

    // --- device (fixed-function subset, Direct3D 7 semantics) ---------------
    // True when the open display has a device.
    virtual bool device_exists() = 0;
    // Creates the device on the back buffer (last enumerated device, the RGB
    // device when enumeration fails), then reads its viewport once.
    virtual bool device_create() = 0;
    virtual bool device_begin_scene() = 0;
    virtual void device_end_scene() = 0;
    virtual void device_set_render_state(std::uint32_t state, std::uint32_t value) = 0;
    virtual void device_set_texture_stage_state(std::uint32_t stage, std::uint32_t state,
                                                std::uint32_t value) = 0;
    virtual void device_set_viewport(const Viewport& viewport) = 0;
    // Clear with no rectangles: flags D3DCLEAR_TARGET, colour 0xAARRGGBB.
    virtual void device_clear(std::uint32_t flags, std::uint32_t colour, float z,
                              std::uint32_t stencil) = 0;
    virtual void device_set_texture(std::uint32_t stage, TextureHandle texture) = 0;
    virtual void device_draw_primitive(std::uint32_t primitive, std::uint32_t fvf,
                                       const ScreenVertex* vertices, std::uint32_t count,
                                       std::uint32_t flags) = 0;
    // The default colour key (0x00RRGGBB) for textures created from now on.
    virtual void device_set_default_colour_key(std::uint32_t rgb) = 0;

    // --- textures -----------------------------------------------------------
    // Creates a texture surface registered under `number` (replacing one that
    // is there): with alpha an explicit 32-bit ARGB format, else the display's.
    virtual TextureHandle texture_create(int number, int width, int height, bool alpha) = 0;
    // Locks the surface for writing; false when it cannot be locked.
    virtual bool texture_lock(TextureHandle texture, LockedSurface& out) = 0;
    virtual void texture_unlock(TextureHandle texture) = 0;
    // Source colour key in the surface's own pixel format (both ends equal).
    virtual void texture_set_colour_key(TextureHandle texture, std::uint32_t key) = 0;
    // Releases the texture registered under `number`; nothing when there is none.
    virtual void texture_free(int number) = 0;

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
    // Reads a whole existing file (read-only and shared files too); false if
    // it cannot be opened or read (a folder, a missing file).
    virtual bool file_read_all(const std::string& path, std::vector<std::uint8_t>& out) = 0;
    // Opens for reading and writing, creating it when missing; null on failure.
    virtual PlatformFile* file_create(const std::string& path) = 0;
    // Writes from the first byte and cuts the file at the end of what was written.
    virtual bool file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                                       std::size_t size) = 0;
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
