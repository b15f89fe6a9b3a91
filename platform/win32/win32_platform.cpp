// The win32 platform's own services: start and end (the window classes, the
// covers of the other monitors), the desktop, composition, the clock and the
// seed. The window, the mouse, the files, the display, the device and the
// keyboard each have a file of their own.
#include "platform/win32/win32_platform.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "platform/files/files.h"
#include "platform/splitmix64.h"
#include "platform/win32/win32_device.h"
#include "platform/win32/win32_shared.h"

namespace cw {

using win32::entry_point;
using win32::kCoverClass;
using win32::kFullscreenClass;
using win32::kWindowClass;

namespace {

using DwmEnableCompositionFn = HRESULT(WINAPI*)(UINT);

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

// --- randomness ---------------------------------------------------------------

std::uint64_t Win32Platform::random_seed() {
    LARGE_INTEGER counter;
    QueryPerformanceCounter(&counter);
    std::uint64_t seed = mix64(timeGetTime());
    seed = mix64(seed ^ GetCurrentThreadId());
    return mix64(seed ^ static_cast<std::uint64_t>(counter.QuadPart));
}

}  // namespace cw
