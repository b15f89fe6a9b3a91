#include "programs/win32/entry.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string_view>

#include "programs/win32/saver_args.h"
#include "programs/win32/settings_dialog.h"
#include "shell/shell.h"

namespace cw {

namespace {

// How far the pointer may drift before the screen saver takes it for the
// user: a table knocked, not a hand on the mouse.
constexpr std::int32_t kPointerSlack = 4;

HWND window_of(const std::optional<std::uint64_t>& handle) {
    if (!handle || *handle > UINTPTR_MAX) return nullptr;
    return reinterpret_cast<HWND>(static_cast<std::uintptr_t>(*handle));
}

bool started_as_screen_saver_file() {
    char module[MAX_PATH];
    const DWORD length = GetModuleFileNameA(nullptr, module, sizeof module);
    return length > 0 && length < sizeof module &&
           is_screen_saver_file(std::string_view(module, length));
}

// Why `parent` is no window a preview can be drawn into, or null when it
// is one, with its client area in `client`. The desktop's own windows are
// refused: a child of one covers the screen, takes no input and would never
// end; so is a window that is not on the desktop at all (a message-only one).
const char* implausible_preview_parent(HWND parent, RECT& client) {
    if (parent == nullptr || !IsWindow(parent)) return "is not a window";
    if (parent == GetDesktopWindow()) return "is the desktop window";
    const HWND shell = GetShellWindow();
    if (shell != nullptr && parent == shell) return "is the desktop's shell window";
    const HWND root = GetAncestor(parent, GA_ROOT);
    if (root == nullptr || GetAncestor(root, GA_PARENT) != GetDesktopWindow())
        return "is not a window on the desktop";
    if (!GetClientRect(parent, &client) || client.right <= 0 || client.bottom <= 0)
        return "has no client area";
    return nullptr;
}

BOOL CALLBACK measure_monitor(HMONITOR, HDC, LPRECT area, LPARAM data) {
    SIZE& largest = *reinterpret_cast<SIZE*>(data);
    const LONG width = area->right - area->left, height = area->bottom - area->top;
    if (static_cast<long long>(width) * height > static_cast<long long>(largest.cx) * largest.cy)
        largest = {width, height};
    return TRUE;
}

// The size of the largest monitor (by area), the primary screen's if the
// monitors cannot be listed.
SIZE largest_monitor() {
    SIZE largest{0, 0};
    EnumDisplayMonitors(nullptr, nullptr, &measure_monitor, reinterpret_cast<LPARAM>(&largest));
    if (largest.cx <= 0 || largest.cy <= 0)
        largest = {GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    if (largest.cx <= 0 || largest.cy <= 0) largest = {1, 1};
    return largest;
}

}  // namespace

int run_entry(Win32Platform& win32, Platform& platform, const char* command_line) {
    const SaverCommand command = parse_saver_command(command_line != nullptr ? command_line : "",
                                                     started_as_screen_saver_file());
    // The program state is large; it lives beside the platform, not on the stack.
    static Program program{&platform};
    Win32Hosting hosting;
    switch (command.mode) {
        case SaverMode::program:
            hosting.keep_awake = true;
            break;
        case SaverMode::screen_saver:
            program.host = screen_saver_host(kPointerSlack);
            hosting.cover_other_monitors = true;
            hosting.no_message_box = true;
            hosting.wheel_as_button = true;
            break;
        case SaverMode::preview: {
            HWND parent = window_of(command.window);
            RECT client{0, 0, 0, 0};
            const char* why = implausible_preview_parent(parent, client);
            if (why != nullptr) {
                // Nobody watches a preview's failures but a debugger.
                char line[160];
                std::snprintf(line, sizeof line, "chromaweave: /p %llu %s: no preview\n",
                              static_cast<unsigned long long>(command.window.value_or(0)), why);
                OutputDebugStringA(line);
                return 1;
            }
            // A preview larger than any monitor shows nothing more, and a
            // host window of 16000 by 16000 would cost gigabytes.
            const SIZE largest = largest_monitor();
            program.host = hosted_window(std::min<LONG>(client.right, largest.cx),
                                         std::min<LONG>(client.bottom, largest.cy));
            hosting.parent = parent;
            hosting.no_message_box = true;
            break;
        }
        case SaverMode::settings: {
            HWND owner = window_of(command.window);
            if (owner == nullptr || !IsWindow(owner)) owner = GetForegroundWindow();
            return run_settings_dialog(win32, program, owner);
        }
        case SaverMode::change_password:
            // Screen savers have not set passwords since the system itself
            // locks the session.
            return 0;
        case SaverMode::unknown:
            // No message box: nobody is there to read it when the desktop
            // starts a screen saver with a switch it does not know.
            return 2;
    }
    win32.set_hosting(hosting);
    return run_program(program);
}

}  // namespace cw
