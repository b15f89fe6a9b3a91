// chromaweave-test.exe: chromaweave.exe with the test switches
// (tests/hosts/test_hooks.h), for the Wine tests that need them. It takes
// the screen saver's switches too, so a capture can be made in any mode.
#include <cstdlib>

#include "hosts/test_hooks_platform.h"
#include "programs/win32/entry.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR command_line, int) {
    // Both live until the process ends.
    static cw::Win32Platform win32;
    static cw::test::TestHooksPlatform platform{
        win32, cw::test::read_test_hooks(
                   [](const char* name) -> const char* { return std::getenv(name); })};
    return cw::run_entry(win32, platform, command_line);
}
