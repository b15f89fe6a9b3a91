#!/usr/bin/env bash
# Switching between window and full screen (at the X screen's own size): a
# click, left Alt+Return (not with keypad Enter), and a key bound as Key1.
source "$(dirname "$0")/lib.sh"

read -r screen_w screen_h < <(xdotool getdisplaygeometry)

# Key1 = 30 is A, as on a PC keyboard's scan codes.
printf 'Key1 = 30\n' >settings.ini
start
win=$(window_with_size 640 352)
focus "$win"

# A click inside the window goes to full screen; the window is gone.
xdotool mousemove --window "$win" 100 100 click 1
full=$(window_with_size "$screen_w" "$screen_h")
gone "$win"
focus "$full"

# Keypad Enter is not Return. (Right Alt cannot be tried here: this
# xdotool presses left Alt along with it.)
hold Alt_L KP_Enter
sleep 0.5
[ "$(client_size "$full")" = "$screen_w $screen_h" ] || fail "Alt+keypad Enter switched"

# Left Alt, then Return: back to a new, centred window.
hold Alt_L Return
win=$(window_with_size 640 352)
gone "$full"
focus "$win"

# The key bound as button 1 clicks, with the pointer inside the window.
xdotool mousemove --window "$win" 50 50
hold a
full=$(window_with_size "$screen_w" "$screen_h")
focus "$full"

# Escape in full screen ends it.
hold Escape
exits_with 0
echo "toggle: click, left Alt+Return and Key1 switch; Alt+keypad Enter does not"
