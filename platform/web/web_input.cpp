// The keyboard, the buttons and the pointer, as the page's events left them.
#include <emscripten.h>

#include "platform/web/web_platform.h"

namespace cw::web {

namespace {

EM_JS(void, cw_js_keys, (std::uint8_t * keys), { CW.readKeys(HEAPU8.subarray(keys, keys + 256)); });
EM_JS(int, cw_js_button, (int button), {
    var seen = CW.down[button] || CW.pressed[button];
    CW.pressed[button] = false;
    return seen ? 1 : 0;
});
EM_JS(void, cw_js_pointer, (int in_canvas, int* x, int* y), {
    var at = CW.pointerAt(!!in_canvas);
    HEAP32[x >> 2] = at[0];
    HEAP32[y >> 2] = at[1];
});

}  // namespace

bool WebPlatform::keyboard_setup() { return true; }

void WebPlatform::keyboard_acquire() {}

bool WebPlatform::keyboard_read(std::uint8_t (&keys)[256]) {
    cw_js_keys(keys);
    return true;
}

bool WebPlatform::mouse_button(int button) {
    if (button != 1 && button != 2) return false;
    return cw_js_button(button) != 0;
}

void WebPlatform::pointer_desktop(int& x, int& y) { cw_js_pointer(0, &x, &y); }

void WebPlatform::pointer_client(int& x, int& y) {
    if (width_ == 0) {
        x = y = -1;
        return;
    }
    cw_js_pointer(1, &x, &y);
}

// A page cannot move the system pointer.
void WebPlatform::pointer_set(int, int) {}

}  // namespace cw::web
