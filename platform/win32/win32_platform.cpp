// Services of the win32 platform that are not display, device or keyboard:
// start and end, the desktop, composition, the clock, the program's window
// and its messages, cursor, message box, mouse, files and the seed.
#include "platform/win32/win32_platform.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/files/files.h"
#include "platform/splitmix64.h"
#include "platform/win32/cursor_count.h"
#include "platform/win32/win32_device.h"

namespace cw {

namespace {

constexpr const char* kWindowClass = "Chromaweave";
constexpr const char* kFullscreenClass = "ChromaweaveFullScreen";
constexpr const char* kCoverClass = "ChromaweaveCover";
constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

// GetProcAddress hands back a generic entry point; the call goes through
// the type the library documents.
template <typename Function>
Function entry_point(FARPROC proc) {
    return reinterpret_cast<Function>(reinterpret_cast<void (*)()>(proc));
}

using DwmEnableCompositionFn = HRESULT(WINAPI*)(UINT);

// One MessageBoxA at a time; these are the windows it disabled.
struct DisabledWindows {
    HWND owner;
    std::vector<HWND> windows;
};

BOOL CALLBACK disable_other_window(HWND hwnd, LPARAM context) {
    auto* disabled = reinterpret_cast<DisabledWindows*>(context);
    if (hwnd != disabled->owner && IsWindowEnabled(hwnd)) {
        EnableWindow(hwnd, FALSE);
        disabled->windows.push_back(hwnd);
    }
    return TRUE;
}

bool window_of_this_process(HWND hwnd) {
    if (hwnd == nullptr) return false;
    DWORD process = 0;
    GetWindowThreadProcessId(hwnd, &process);
    return process == GetCurrentProcessId();
}

}  // namespace

Win32Platform::Win32Platform() = default;

Win32Platform::~Win32Platform() = default;

// --- start and end ---------------------------------------------------------

void Win32Platform::start_services() {
    instance_ = GetModuleHandleA(nullptr);
    LARGE_INTEGER frequency;
    counter_frequency_ =
        QueryPerformanceFrequency(&frequency) ? static_cast<std::uint64_t>(frequency.QuadPart) : 0;
    register_window_classes();
    if (hosting_.keep_awake)
        awake_requested_ = SetThreadExecutionState(ES_CONTINUOUS | ES_DISPLAY_REQUIRED) != 0;
}

void Win32Platform::register_window_classes() {
    if (classes_registered_) return;
    WNDCLASSEXA program{};
    program.cbSize = sizeof program;
    program.style = CS_DBLCLKS;
    program.lpfnWndProc = &Win32Platform::window_proc;
    program.hInstance = instance_;
    program.hIcon = LoadIconA(instance_, MAKEINTRESOURCEA(1));
    program.hIconSm = program.hIcon;
    program.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    program.hbrBackground = reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1));
    program.lpszClassName = kWindowClass;
    RegisterClassExA(&program);

    // The full-screen window is all DirectDraw's: nothing of GDI may paint
    // over the flip chain, so it has no background.
    WNDCLASSEXA fullscreen{};
    fullscreen.cbSize = sizeof fullscreen;
    fullscreen.lpfnWndProc = &Win32Platform::window_proc;
    fullscreen.hInstance = instance_;
    fullscreen.hIcon = program.hIcon;
    fullscreen.hIconSm = program.hIcon;
    fullscreen.hCursor = program.hCursor;
    fullscreen.hbrBackground = nullptr;
    fullscreen.lpszClassName = kFullscreenClass;
    RegisterClassExA(&fullscreen);

    // The black over the other monitors: nothing but its background.
    WNDCLASSEXA cover{};
    cover.cbSize = sizeof cover;
    cover.lpfnWndProc = &DefWindowProcA;
    cover.hInstance = instance_;
    cover.hCursor = program.hCursor;
    cover.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
    cover.lpszClassName = kCoverClass;
    RegisterClassExA(&cover);
    classes_registered_ = true;
}

void Win32Platform::end_services() {
    // The program's order: windows, open files, loaded libraries, 3-D
    // objects, image objects, display and DirectDraw, keyboard and
    // DirectInput. DirectDraw's and DirectInput's own libraries go last with
    // their objects, since releasing an object after its code is unloaded
    // would crash.
    close_all_windows();
    for (PlatformFile* file : files_) delete reinterpret_cast<files::Replacement*>(file);
    files_.clear();
    composition_free();
    // 3-D objects and image objects: the display's device takes both.
    device_.reset();
    stop_display_service();
    stop_keyboard_service();
    if (awake_requested_) SetThreadExecutionState(ES_CONTINUOUS);
    awake_requested_ = false;
}

void Win32Platform::close_all_windows() {
    if (window_ != nullptr) DestroyWindow(window_);
    window_ = nullptr;
    if (fullscreen_window_ != nullptr) DestroyWindow(fullscreen_window_);
    fullscreen_window_ = nullptr;
    uncover_monitors();
}

namespace {

BOOL CALLBACK note_other_monitor(HMONITOR monitor, HDC, LPRECT, LPARAM context) {
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (GetMonitorInfoA(monitor, &info) && (info.dwFlags & MONITORINFOF_PRIMARY) == 0)
        reinterpret_cast<std::vector<RECT>*>(context)->push_back(info.rcMonitor);
    return TRUE;
}

}  // namespace

void Win32Platform::cover_other_monitors() {
    // The full screen takes DirectDraw's default device, the primary
    // monitor; the others would go on showing the desktop.
    uncover_monitors();
    std::vector<RECT> others;
    EnumDisplayMonitors(nullptr, nullptr, &note_other_monitor, reinterpret_cast<LPARAM>(&others));
    for (const RECT& r : others) {
        HWND cover = CreateWindowExA(WS_EX_TOPMOST | WS_EX_TOOLWINDOW, kCoverClass, "", WS_POPUP,
                                     r.left, r.top, r.right - r.left, r.bottom - r.top, nullptr,
                                     nullptr, instance_, nullptr);
        if (cover == nullptr) continue;
        // Shown without taking the activation from the full screen.
        ShowWindow(cover, SW_SHOWNOACTIVATE);
        monitor_covers_.push_back(cover);
    }
}

void Win32Platform::uncover_monitors() {
    for (HWND cover : monitor_covers_) DestroyWindow(cover);
    monitor_covers_.clear();
}

// --- desktop ----------------------------------------------------------------

void Win32Platform::desktop_size(int& width, int& height) {
    // Every device attached to the desktop with its current mode; the primary
    // one is put first, as index 0 is what the program asks for.
    struct Mode {
        bool primary;
        int width, height;
    };
    std::vector<Mode> modes;
    DISPLAY_DEVICEA device{};
    device.cb = sizeof device;
    for (DWORD index = 0; EnumDisplayDevicesA(nullptr, index, &device, 0); ++index) {
        if ((device.StateFlags & DISPLAY_DEVICE_ATTACHED_TO_DESKTOP) != 0) {
            DEVMODEA mode{};
            mode.dmSize = sizeof mode;
            if (EnumDisplaySettingsA(device.DeviceName, ENUM_CURRENT_SETTINGS, &mode)) {
                modes.push_back({(device.StateFlags & DISPLAY_DEVICE_PRIMARY_DEVICE) != 0,
                                 static_cast<int>(mode.dmPelsWidth),
                                 static_cast<int>(mode.dmPelsHeight)});
            }
        }
        device = DISPLAY_DEVICEA{};
        device.cb = sizeof device;
    }
    std::stable_partition(modes.begin(), modes.end(), [](const Mode& m) { return m.primary; });
    if (modes.empty()) {
        width = GetSystemMetrics(SM_CXSCREEN);
        height = GetSystemMetrics(SM_CYSCREEN);
        return;
    }
    width = modes.front().width;
    height = modes.front().height;
}

// --- desktop composition ------------------------------------------------------

bool Win32Platform::composition_load() {
    if (composition_library_ == nullptr) composition_library_ = LoadLibraryA("dwmapi.dll");
    enable_composition_ = composition_library_ != nullptr
                              ? GetProcAddress(composition_library_, "DwmEnableComposition")
                              : nullptr;
    return composition_library_ != nullptr;
}

bool Win32Platform::composition_has_switch() { return enable_composition_ != nullptr; }

void Win32Platform::composition_enable(bool enable) {
    if (enable_composition_ == nullptr) return;
    entry_point<DwmEnableCompositionFn>(enable_composition_)(enable ? 1u : 0u);
}

void Win32Platform::composition_free() {
    if (composition_library_ != nullptr) FreeLibrary(composition_library_);
    composition_library_ = nullptr;
    enable_composition_ = nullptr;
}

// --- clock ------------------------------------------------------------------

std::uint32_t Win32Platform::clock_ms() { return timeGetTime(); }

void Win32Platform::sleep_ms(std::uint32_t ms) { Sleep(ms); }

std::uint64_t Win32Platform::counter_now() {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return static_cast<std::uint64_t>(now.QuadPart);
}

void Win32Platform::timer_begin_period(std::uint32_t ms) { timeBeginPeriod(ms); }

void Win32Platform::timer_end_period(std::uint32_t ms) { timeEndPeriod(ms); }

// --- window -----------------------------------------------------------------

void Win32Platform::window_open(int client_width, int client_height, const char* title) {
    register_window_classes();
    if (window_ != nullptr) window_close();
    // A settings width far beyond any screen must not overflow the frame
    // arithmetic; the display that follows refuses such a size anyway.
    constexpr int kLargestClient = 32767;
    RECT frame{0, 0, std::clamp(client_width, 0, kLargestClient),
               std::clamp(client_height, 0, kLargestClient)};
    close_requested_ = false;
    if (hosting_.parent != nullptr) {
        // Inside another program's window, at its top left; the host gave
        // the size of its client area.
        window_ = CreateWindowExA(0, kWindowClass, title, WS_CHILD | WS_VISIBLE, 0, 0, frame.right,
                                  frame.bottom, hosting_.parent, nullptr, instance_, this);
        if (window_ != nullptr) UpdateWindow(window_);
        return;
    }
    AdjustWindowRect(&frame, kWindowStyle, FALSE);
    const int screen_width = GetSystemMetrics(SM_CXSCREEN);
    const int screen_height = GetSystemMetrics(SM_CYSCREEN);
    const int width = std::min(static_cast<int>(frame.right - frame.left), screen_width);
    const int height = std::min(static_cast<int>(frame.bottom - frame.top), screen_height);
    window_ = CreateWindowExA(0, kWindowClass, title, kWindowStyle, (screen_width - width) / 2,
                              (screen_height - height) / 2, width, height, nullptr, nullptr,
                              instance_, this);
    if (window_ == nullptr) return;
    ShowWindow(window_, SW_SHOWNORMAL);
    UpdateWindow(window_);
}

void Win32Platform::window_close() {
    if (window_ == nullptr) return;
    HWND closing = window_;
    window_ = nullptr;
    DestroyWindow(closing);
    close_requested_ = false;
}

WindowEvent Win32Platform::window_fetch_event() {
    if (close_requested_) {
        close_requested_ = false;
        return WindowEvent::close_request;
    }
    // The window we are drawn into went away with its program: once is
    // enough, the shell then ends.
    if (hosting_.parent != nullptr && !parent_gone_reported_ && !IsWindow(hosting_.parent)) {
        parent_gone_reported_ = true;
        return WindowEvent::close_request;
    }
    MSG msg;
    if (!PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) return WindowEvent::none;
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    // WM_CLOSE arrives sent, not posted (the close box, Alt+F4): the window
    // procedure notes it while this message is dispatched.
    if (close_requested_) {
        close_requested_ = false;
        return WindowEvent::close_request;
    }
    return WindowEvent::other;
}

bool Win32Platform::window_is_foreground() {
    HWND foreground = GetForegroundWindow();
    return window_ != nullptr && foreground == window_ && window_of_this_process(foreground);
}

LRESULT CALLBACK Win32Platform::window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTA*>(lparam);
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    }
    auto* self = reinterpret_cast<Win32Platform*>(GetWindowLongPtrA(hwnd, GWLP_USERDATA));
    if (self == nullptr) return DefWindowProcA(hwnd, message, wparam, lparam);
    return self->handle_message(hwnd, message, wparam, lparam);
}

LRESULT Win32Platform::handle_message(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    const bool fullscreen_window = hwnd == fullscreen_window_ && hwnd != nullptr;
    switch (message) {
        case WM_CLOSE:
            // Never destroyed from here: the shell decides, and the
            // full-screen window belongs to DirectDraw until the display
            // closes. Alt+F4 in full screen is seen by the keyboard.
            if (hwnd == window_) close_requested_ = true;
            return 0;
        case WM_ACTIVATE:
            if (fullscreen_window) fullscreen_active_ = LOWORD(wparam) != WA_INACTIVE;
            break;
        case WM_SYSCOMMAND:
            // A bare Alt would open the system menu's keyboard loop and stall
            // the picture until the next key; the program uses Alt itself.
            if ((wparam & 0xFFF0) == SC_KEYMENU) return 0;
            // Watching the program is not being away: no screen saver, and
            // the display stays on.
            if (hosting_.keep_awake &&
                ((wparam & 0xFFF0) == SC_SCREENSAVE || (wparam & 0xFFF0) == SC_MONITORPOWER))
                return 0;
            break;
        case WM_MOUSEWHEEL:
        case WM_MOUSEHWHEEL:
            if (hosting_.wheel_as_button) wheel_turned_ = true;
            break;
        case WM_SYSCHAR:
            // Alt+Return is the program's own: no beep for a missing mnemonic.
            if (wparam == VK_RETURN) return 0;
            break;
        case WM_ERASEBKGND:
            // Nor over the preview, which the next frame covers anyway: a
            // grey flash in the settings' little monitor otherwise.
            if (fullscreen_window || (hosting_.parent != nullptr && hwnd == window_)) return 1;
            break;
        default:
            break;
    }
    return DefWindowProcA(hwnd, message, wparam, lparam);
}

// --- cursor and message box ---------------------------------------------------

void Win32Platform::set_cursor_visible(bool visible) {
    step_cursor_count(visible, [](bool show) { return ShowCursor(show ? TRUE : FALSE); });
}

void Win32Platform::message_box(const char* title, const char* text) {
    if (hosting_.no_message_box) {
        const std::string line = std::string("Chromaweave: ") + title + ": " + text + "\n";
        OutputDebugStringA(line.c_str());
        return;
    }
    // Owned by our window in front, if any; every other window of ours is
    // disabled while the box is up, so nothing reacts behind it.
    HWND foreground = GetForegroundWindow();
    DisabledWindows disabled{window_of_this_process(foreground) ? foreground : nullptr, {}};
    EnumThreadWindows(GetCurrentThreadId(), &disable_other_window,
                      reinterpret_cast<LPARAM>(&disabled));
    MessageBoxA(disabled.owner, text, title, MB_OK | (disabled.owner ? 0u : MB_TASKMODAL));
    for (HWND hwnd : disabled.windows)
        if (IsWindow(hwnd)) EnableWindow(hwnd, TRUE);
}

// --- mouse --------------------------------------------------------------------

bool Win32Platform::mouse_button(int button) {
    // The physical buttons: GetAsyncKeyState ignores the system's swap.
    const int key = button == 1 ? VK_LBUTTON : button == 2 ? VK_RBUTTON : 0;
    if (key == 0) return false;
    const SHORT state = GetAsyncKeyState(key);
    // A press since the last read (the low bit) while the last read said
    // down means a release came in between that this read cannot show:
    // answer up once, so that the press that follows is a press. Under Wine
    // the release of a click that switched the display goes to the window
    // the switch destroyed and is lost, and the button reads down until the
    // next click, which would then be nothing; on Windows, whose button
    // state belongs to the whole system, only a release and a press within
    // one read come here.
    bool& was_down = button_was_down_[key == VK_LBUTTON ? 0 : 1];
    const bool down = state != 0 && !(was_down && (state & 1) != 0);
    was_down = down;
    if (button == 2 && wheel_turned_) {
        wheel_turned_ = false;
        return true;
    }
    return down;
}

void Win32Platform::pointer_desktop(int& x, int& y) {
    POINT point{0, 0};
    GetCursorPos(&point);
    x = point.x;
    y = point.y;
}

void Win32Platform::pointer_client(int& x, int& y) {
    x = y = -1;
    if (window_ == nullptr) return;
    POINT point{0, 0};
    RECT client{0, 0, 0, 0};
    if (!GetCursorPos(&point) || !ScreenToClient(window_, &point) ||
        !GetClientRect(window_, &client))
        return;
    if (point.x >= 0 && point.x < client.right && point.y >= 0 && point.y < client.bottom) {
        x = point.x;
        y = point.y;
    }
}

void Win32Platform::pointer_set(int x, int y) { SetCursorPos(x, y); }

// --- files and environment ----------------------------------------------------

bool Win32Platform::file_read_all(const std::string& path, std::vector<std::uint8_t>& out,
                                  std::size_t max_size) {
    return files::read_regular_file(path, out, max_size);
}

PlatformFile* Win32Platform::file_create(const std::string& path) {
    auto replacement = std::make_unique<files::Replacement>(path);
    if (!replacement->ok()) return nullptr;
    auto* file = reinterpret_cast<PlatformFile*>(replacement.release());
    files_.insert(file);
    return file;
}

bool Win32Platform::file_replace_contents(PlatformFile* file, const std::uint8_t* data,
                                          std::size_t size) {
    if (file == nullptr || files_.count(file) == 0) return false;
    return reinterpret_cast<files::Replacement*>(file)->commit(data, size);
}

void Win32Platform::file_close(PlatformFile* file) {
    if (file == nullptr || files_.erase(file) == 0) return;
    delete reinterpret_cast<files::Replacement*>(file);  // finishes it
}

bool Win32Platform::user_data_root(std::string& out) {
    // A buffer of 255 bytes: at most 254 characters. A longer value (the
    // call then reports the size it would need) counts as none, like a
    // missing one, rather than a cut path that points somewhere else.
    char buffer[255];
    const DWORD length = GetEnvironmentVariableA("APPDATA", buffer, sizeof buffer);
    if (length == 0 || length >= sizeof buffer) return false;
    out.assign(buffer, length);
    return true;
}

char Win32Platform::path_separator() { return '\\'; }

void Win32Platform::create_directory(const std::string& path) {
    CreateDirectoryA(path.c_str(), nullptr);
}

// --- randomness ---------------------------------------------------------------

std::uint64_t Win32Platform::random_seed() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    std::uint64_t seed = mix64(timeGetTime());
    seed = mix64(seed ^ GetCurrentThreadId());
    return mix64(seed ^ static_cast<std::uint64_t>(counter.QuadPart));
}

}  // namespace cw
