#include "programs/desktop/run.h"

#include <memory>

#include "shell/program.h"
#include "shell/shell.h"

namespace cw::desktop {

int run_program_on(Platform& platform, const HostOptions& host) {
    // The program state is large; it lives on the heap, zeroed as a fresh
    // Program is.
    auto program = std::make_unique<Program>(&platform);
    program->host = host;
    return run_program(*program);
}

}  // namespace cw::desktop
