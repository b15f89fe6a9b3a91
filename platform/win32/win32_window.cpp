// The win32 platform's window: the program's own window (or a child of a
// preview's), its messages and events, whether it is in front, the pointer's
// visibility and the message box.
#include <algorithm>
#include <string>
#include <vector>

#include "platform/win32/cursor_count.h"
#include "platform/win32/win32_platform.h"
#include "platform/win32/win32_shared.h"

namespace cw {

using win32::kWindowClass;

namespace {

constexpr DWORD kWindowStyle = WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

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

}  // namespace cw
