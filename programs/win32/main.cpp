// chromaweave.exe and chromaweave.scr: the program on its own platform, as
// itself or as a screen saver (entry.h).
#include "programs/win32/entry.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
    // Lives until the process ends.
    static cw::Win32Platform platform;
    return cw::run_entry(platform, platform, command_line);
}
