#!/usr/bin/env bash
# The program as an xscreensaver hack, run by Debian's xscreensaver itself: a
# private HOME whose .xscreensaver names "chromaweave --root", the program on
# PATH; -activate puts the art on the screen, -deactivate ends the hack with
# status 0. xscreensaver launches no hack as root, so as root the saver runs
# as nobody. Skipped (77) without xscreensaver.
source "$(dirname "$0")/lib.sh"
command -v xscreensaver >/dev/null && command -v xscreensaver-command >/dev/null ||
  { echo "xscreensaver is not installed"; exit 77; }

as_user=()
[ "$(id -u)" = 0 ] && as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
mkdir -p home bin
# The hack on PATH: the program, with its standard error and its status kept
# (xscreensaver reaps its hacks and keeps neither). The signal that ends a
# hack is passed on to the program.
cat >bin/chromaweave <<HACK
#!/bin/sh
"$program" "\$@" 2>>"$work/hack.err" &
child=\$!
trap 'kill -TERM \$child' TERM INT
wait \$child
wait \$child
echo \$? >"$work/hack.status"
HACK
chmod 755 bin/chromaweave
cat >home/.xscreensaver <<'PREFS'
mode: one
selected: 0
timeout: 0:30:00
lock: False
splash: False
fade: False
unfade: False
dpmsEnabled: False
programs: chromaweave --root \n
PREFS
# The saver's user writes the hack's output here and its settings at home.
chmod 777 "$work"
[ "${#as_user[@]}" = 0 ] || chown -R 65534:65534 home
saver() {
  env HOME="$work/home" PATH="$work/bin:/usr/libexec/xscreensaver:$PATH" "${as_user[@]}" "$@"
}
saver xscreensaver -no-splash -verbose >saver.log 2>&1 &
saver_pid=$!
stop_saver() { kill "$saver_pid" 2>/dev/null || true; wait "$saver_pid" 2>/dev/null || true; cleanup; }
trap stop_saver EXIT
for _ in $(seq 1 $((50 * scale))); do saver xscreensaver-command -time >/dev/null 2>&1 && break; sleep 0.2; done
saver xscreensaver-command -activate >/dev/null 2>&1 || fail "xscreensaver did not take -activate"

for _ in $(seq 1 $((100 * scale))); do grep -q 'chromaweave: drawing with' hack.err 2>/dev/null && break; sleep 0.1; done
grep -q 'chromaweave: drawing with' hack.err 2>/dev/null ||
  { sed 's/^/  saver: /' saver.log >&2; fail "xscreensaver did not run the hack"; }
# The hack's picture moves on the root window (three changes: it presents
# frames there), and shows the art: many colours, not black. Its first
# pictures are the logo over black, so the screen is looked at again as it
# changes, for up to 30 s (scaled).
root=$(xwininfo -root | awk '/Window id:/ {print $4}')
"$tools/window_frames" "$root" 3 $((30 * scale)) >/dev/null || fail "the picture on the screen does not move"
colours=0 mean=0 deadline=$((SECONDS + 30 * scale))
while :; do
  import -window root root.png 2>/dev/null || fail "no screenshot of the root window"
  colours=$(/usr/bin/convert root.png -format '%k' info:)
  mean=$(/usr/bin/convert root.png -colorspace Gray -format '%[fx:int(mean*1000)]' info:)
  [ "$colours" -ge 64 ] && [ "$mean" -ge 40 ] && break
  [ "$SECONDS" -lt "$deadline" ] || break
  "$tools/window_frames" "$root" 10 $((30 * scale)) >/dev/null || break
done
[ "$colours" -ge 64 ] && [ "$mean" -ge 40 ] || fail "the screen shows $colours colours, mean $mean/1000: not the art"

saver xscreensaver-command -deactivate >/dev/null 2>&1 || fail "xscreensaver did not take -deactivate"
# xscreensaver-gfx sends the hack SIGTERM and exits; the program ends at
# its next step, which on two busy cores can take a while.
for _ in $(seq 1 $((300 * scale))); do [ -s hack.status ] && break; sleep 0.1; done
[ -s hack.status ] || {
  sed 's/^/  saver: /' saver.log | tail -n 20 >&2
  pgrep -a -f "^$program" | sed 's/^/  still running: /' >&2 || true
  fail "the hack did not end within $((30 * scale)) s of -deactivate"
}
[ "$(cat hack.status)" = 0 ] || { sed 's/^/  hack: /' hack.err >&2; fail "the hack ended with $(cat hack.status)"; }
grep -q 'X Error' hack.err && fail "the hack had X errors: $(cat hack.err)"
echo "xscreensaver: the hack drew on the screen ($colours colours) and ended with 0"
