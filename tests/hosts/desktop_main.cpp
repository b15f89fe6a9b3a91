// chromaweave-test: the desktop program with the test switches
// (tests/hosts/test_hooks.h), for the desktop tests that need them.
#include <cstdlib>

#include "hosts/test_hooks_platform.h"
#include "platform/desktop/desktop_platform.h"
#include "programs/desktop/run.h"

int main(int, char**) {
    cw::desktop::DesktopPlatform desktop;
    cw::test::TestHooksPlatform platform{
        desktop, cw::test::read_test_hooks([](const char* name) -> const char* {
            return std::getenv(name);
        }),
        [&desktop] { return desktop.engine_name(); }};
    return cw::desktop::run_program_on(platform);
}
