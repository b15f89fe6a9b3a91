// chromaweave-test.exe: chromaweave.exe with the test switches
// (tests/hosts/test_hooks.h), for the Wine tests that need them.
#include <cstdlib>

#include "hosts/test_hooks_platform.h"
#include "platform/win32/win32_platform.h"
#include "shell/shell.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
    // All three live until the process ends inside run_program.
    static cw::Win32Platform win32;
    static cw::test::TestHooksPlatform platform{
        win32, cw::test::read_test_hooks(
                   [](const char* name) -> const char* { return std::getenv(name); })};
    static cw::Program program{&platform};
    cw::run_program(program);
}
