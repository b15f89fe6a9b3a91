// The program's lifecycle and frame loop.
#pragma once

#include <cstdint>

#include "shell/program.h"

namespace cw {

// Creates the global collections in their order (quad list, the two vertex
// pools, the image table, the layer list, image_in_use) and the viewport's
// depth range.
void create_collections(Program& p);

// The process entry: start-up, the frame loop, shut-down. Ends through
// end_process and so through the platform's exit_process.
[[noreturn]] void run_program(Program& p);
// Start-up up to the frame loop: the platform services, the collections,
// initialise_program, the image catalogue and the art. Tools that drive the
// frame loop themselves (chromaweave-render) start with it.
void start_program(Program& p);
void initialise_program(Program& p);
void run_frame(Program& p);
// How many milliseconds the next step's pacing would wait from now; 0 or
// less when it would not wait. A frame loop that the system drives (a
// browser's) runs the step only once its slot has come.
std::int32_t next_step_wait_ms(Program& p);
void shut_down_program(Program& p);
// Ends the platform services, then the process with p.shell.exit_code.
[[noreturn]] void end_process(Program& p);

}  // namespace cw
