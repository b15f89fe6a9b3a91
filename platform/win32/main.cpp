// chromaweave.exe: the program on its own platform.
#include "platform/win32/win32_platform.h"
#include "shell/shell.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Both live until the process ends inside run_program.
    static cw::Win32Platform platform;
    static cw::Program program{&platform};
    cw::run_program(program);
}
