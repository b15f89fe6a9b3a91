/*
 * Turns input flags into shell requests; nothing here switches the display or quits by itself.
 */
#include "art/art_controls.h"

#include "art/art.h"

namespace cw {

void end_on_escape(Program& p) {
    if (p.input.escape_pressed == 0) return;
    retire_all_layers(p);
    p.shell.quit_requested = 1;
}

void toggle_on_click(Program& p) {
    if (p.input.button1_pressed == 0 || !p.host.toggle) return;
    if (p.shell.windowed == 0) {
        p.shell.display_request = 1;
        return;
    }
    // Starts at -1, so a position never filled in rejects the click.
    int cx = -1, cy = -1;
    p.platform->pointer_client(cx, cy);
    if (cx != -1 && cy != -1 && p.platform->window_is_foreground()) p.shell.display_request = 1;
}

}  // namespace cw
