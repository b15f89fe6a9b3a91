// chromaweave: the program on the desktop platform.
#include <cstdlib>
#include <memory>
#include <utility>

#include "platform/desktop/desktop_platform.h"
#include "shell/program.h"
#include "shell/shell.h"

int main(int, char**) {
    cw::desktop::TestHooks hooks = cw::desktop::read_test_hooks(
        [](const char* name) -> const char* { return std::getenv(name); });
    cw::desktop::DesktopPlatform platform(std::move(hooks));
    // The program state is large; it lives on the heap, zeroed as a fresh
    // Program is.
    auto program = std::make_unique<cw::Program>(&platform);
    try {
        cw::run_program(*program);
    } catch (const cw::ProcessExit& exit) {
        return exit.code;
    }
}
