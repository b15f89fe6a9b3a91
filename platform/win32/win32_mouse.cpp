// The win32 platform's mouse: the physical buttons and the pointer.
#include "platform/win32/win32_platform.h"

namespace cw {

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

}  // namespace cw
