// cw-preview-parent.exe: the window a screen saver's preview is drawn into,
// as the desktop's settings make it, for the Wine tests.
//
//   cw-preview-parent.exe STOP_FILE [SECONDS [KIND]]
//
// Shows a 152 by 112 window without a frame at 100,100 titled "Preview
// parent", writes its handle as a decimal number and a line end to standard
// output, and destroys it once STOP_FILE exists (or after SECONDS, 120 by
// default), then ends with 0. KIND gives the handle of another window
// instead, for the preview to refuse or to cap: "desktop" the desktop
// window, "message-only" a message-only window of its own, "huge" a
// 16000 by 16000 window.
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr UINT_PTR kPollTimer = 1;
const char* stop_file = nullptr;
DWORD give_up_at = 0;

LRESULT CALLBACK window_proc(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
        case WM_TIMER:
            if (GetFileAttributesA(stop_file) != INVALID_FILE_ATTRIBUTES ||
                static_cast<LONG>(GetTickCount() - give_up_at) >= 0)
                DestroyWindow(hwnd);
            return 0;
        case WM_DESTROY:
            PostQuitMessage(0);
            return 0;
        default:
            return DefWindowProcA(hwnd, message, wparam, lparam);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: cw-preview-parent.exe STOP_FILE [SECONDS]\n");
        return 2;
    }
    stop_file = argv[1];
    const long seconds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 120;
    give_up_at = GetTickCount() + static_cast<DWORD>(seconds > 0 ? seconds : 120) * 1000;

    WNDCLASSA window_class{};
    window_class.lpfnWndProc = &window_proc;
    window_class.hInstance = GetModuleHandleA(nullptr);
    window_class.hCursor = LoadCursorA(nullptr, IDC_ARROW);
    // Grey, so that a preview that draws nothing shows as one colour.
    window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH));
    window_class.lpszClassName = "CwPreviewParent";
    RegisterClassA(&window_class);
    // The preview's child window clips nothing of ours: we draw nothing.
    const char* kind = argc > 3 ? argv[3] : "window";
    const bool huge = std::strcmp(kind, "huge") == 0;
    const bool message_only = std::strcmp(kind, "message-only") == 0;
    HWND hwnd = CreateWindowExA(
        0, "CwPreviewParent", "Preview parent",
        message_only ? 0 : WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN, huge ? 0 : 100, huge ? 0 : 100,
        huge ? 16000 : 152, huge ? 16000 : 112, message_only ? HWND_MESSAGE : nullptr, nullptr,
        window_class.hInstance, nullptr);
    if (hwnd == nullptr) return 1;
    SetTimer(hwnd, kPollTimer, 100, nullptr);
    const HWND given = std::strcmp(kind, "desktop") == 0 ? GetDesktopWindow() : hwnd;
    std::printf("%llu\n", static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(given)));
    std::fflush(stdout);

    MSG msg;
    while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    return 0;
}
