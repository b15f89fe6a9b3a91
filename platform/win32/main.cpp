// chromaweave.exe: the program on its own platform.
// The core's headers first: they name Direct3D values that the Direct3D
// headers define as macros.
#include "shell/shell.h"
#include "platform/win32/win32_platform.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // Both live until the process ends inside run_program.
    static cw::Win32Platform platform;
    static cw::Program program{&platform};
    cw::run_program(program);
}
