// chromaweave: the program on the desktop platform.
#include "platform/desktop/desktop_platform.h"

int main(int, char**) {
    cw::desktop::DesktopPlatform platform;
    return cw::desktop::run_program_on(platform);
}
