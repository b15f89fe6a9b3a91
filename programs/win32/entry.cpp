#include "programs/win32/entry.h"

#include <cstdint>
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
            break;
        case SaverMode::preview: {
            HWND parent = window_of(command.window);
            RECT client{0, 0, 0, 0};
            if (parent == nullptr || !IsWindow(parent) || !GetClientRect(parent, &client) ||
                client.right <= 0 || client.bottom <= 0)
                return 1;
            program.host = hosted_window(client.right, client.bottom);
            hosting.parent = parent;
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
