// The display failure's message box on X11, shown by the program itself on
// a connection of its own. SDL shows its box from a child process and waits
// for it with signals held off: SIGTERM and SIGINT then did nothing until the
// box was answered, and a program killed meanwhile left the box on screen.
// Here the box lives in the program's process, so it goes with it, and a
// SIGTERM or SIGINT while it is up takes it down at once.
#pragma once

namespace cw::desktop {

enum class BoxEnd {
    confirmed,  // OK, Return, Escape, space or the window's close box
    signalled,  // SIGTERM or SIGINT came while it was up
    not_shown,  // no X display to show it on
};

// Shows the box (title, text, an OK button), above `owner` (an X window id,
// or 0) when there is one; returns once it is answered or a signal comes.
BoxEnd show_message_box(const char* title, const char* text, unsigned long owner);

}  // namespace cw::desktop
