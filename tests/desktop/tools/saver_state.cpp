// The X server's own screen saver, as a program that keeps the display awake
// sees it: saver_state TIMEOUT sets the saver to start after TIMEOUT idle
// seconds; saver_state prints "on" while it is active, else "off".
#include <X11/Xlib.h>
#include <X11/extensions/scrnsaver.h>

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv) {
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "saver_state: no display\n");
        return 2;
    }
    if (argc == 2) {
        XSetScreenSaver(display, std::atoi(argv[1]), 0, DontPreferBlanking, AllowExposures);
        XResetScreenSaver(display);
        XSync(display, False);
        XCloseDisplay(display);
        return 0;
    }
    XScreenSaverInfo* info = XScreenSaverAllocInfo();
    if (info == nullptr || XScreenSaverQueryInfo(display, DefaultRootWindow(display), info) == 0) {
        std::fprintf(stderr, "saver_state: no screen-saver extension\n");
        return 2;
    }
    std::printf("%s\n", info->state == ScreenSaverOn ? "on" : "off");
    XFree(info);
    XCloseDisplay(display);
    return 0;
}
