// The system pointer's display count: Windows shows the pointer while the
// count is 0 or more, and every ShowCursor call moves it one way and answers
// the new count. Other code (the system's own dialogs, a full-screen window)
// moves it too, so the platform steps it until it is on the side asked for.
// Plain C++, so that it is tested everywhere.
#pragma once

namespace cw {

// `show(bool)` is ShowCursor: it moves the count up (true) or down and
// answers it. Each test of the count that finds it on the wrong side moves
// it once more before asking again.
template <typename Show>
void step_cursor_count(bool visible, Show&& show) {
    if (visible) {
        while (show(true) < 0) show(true);
    } else {
        while (show(false) >= 0) show(false);
    }
}

}  // namespace cw
