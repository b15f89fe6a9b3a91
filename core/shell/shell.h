// The program's lifecycle and frame loop.
#pragma once

#include <cstdint>

#include "shell/program.h"

namespace cw {

// Creates the global collections in their order (quad list, the two vertex
// pools, the image table, the layer list, image_in_use) and the viewport's
// depth range.
void create_collections(Program& p);

// What a step answers: the program runs on, or it has ended with an exit
// status. A step ends the program when it was asked to quit (status 0, after
// the whole step ran) or when the display could not be opened (status 1,
// the step stopped there, after the message box).
struct StepResult {
    bool ended = false;
    int exit_code = 0;  // once ended
};

// What a host asks of the running program, in the program's own words.
enum class HostRequest {
    // The system took the full screen away (a browser's Escape): back to the
    // window, as a toggle would, where the program may toggle at all.
    leave_fullscreen,
    // The display lost what it drew with (a lost WebGL context): the next
    // step opens it afresh, unless it opens one anyway.
    reopen_display,
    // The desktop changed its size (a screen turned): it is measured again,
    // a full screen of the desktop's size takes the new one, and the next
    // step opens the display afresh where its size or shape changed.
    desktop_changed,
};

// One run of the program, as every host drives it: start() once, step()
// until a step answers ended (or for as long as the host wants), finish()
// once. The host owns the loop: it may call step() from its own loop, from
// a browser's animation frames, or a fixed number of times.
class ProgramRun {
public:
    explicit ProgramRun(Program& p) : p_(p) {}

    // Start-up up to the frame loop: the platform services, the
    // collections, the initialisation, the image catalogue and the art. No
    // display exists yet: the first step opens it.
    void start();
    // One step of the frame loop (run_frame). Once a step has answered
    // ended, later calls run nothing and answer the same.
    StepResult step();
    // Asks for `request`, acted on by the next step.
    void request(HostRequest request);
    // The room a window may take is now `width` x `height` (HostOptions);
    // an open window that would be another size is opened afresh at the
    // next step.
    void set_window_room(std::int32_t width, std::int32_t height);
    // Milliseconds until the next step's slot comes, from the same rule that
    // paces the step; 0 when it has come. A host whose system runs the loop
    // (a browser's) calls step() once this is 0 or nearly so.
    std::int32_t wait_ms() const;
    // Whether the last step drew a picture (a focused rendering step).
    bool drew() const;
    // The orderly shut-down (skipped after a display failure), then the end
    // of the platform services; answers the exit status for the process.
    int finish();

private:
    Program& p_;
    StepResult last_{};
    bool finished_ = false;
};

// The whole run in one loop, for hosts that leave the loop to the program:
// start, every step until the program ends, finish. Answers the exit status.
int run_program(Program& p);

// The pieces ProgramRun is made of, for tests that drive one of them.
void start_program(Program& p);
void initialise_program(Program& p);
void run_frame(Program& p);
// How many milliseconds the next step's pacing would wait from now; 0 when
// it would not wait.
std::int32_t next_step_wait_ms(const Program& p);
void shut_down_program(Program& p);

}  // namespace cw
