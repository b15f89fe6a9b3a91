// What the user's input does to the running picture: Escape ends it, a click
// switches between window and full screen. The art step asks these at the
// point of its step where they act (update_art); the input step only reports
// the presses.
#pragma once

#include "shell/program.h"

namespace cw {

// Escape: every layer goes, and the program ends after this step (the rest
// of the step still runs).
void end_on_escape(Program& p);

// A click switches the display, unless the host keeps it as it is; in a
// window only a click on our own client area while we are in front counts.
void toggle_on_click(Program& p);

}  // namespace cw
