#!/usr/bin/env bash
# The xscreensaver entry's options as its settings program reads them and as
# the hack then runs: the entry holds only the tags and attributes the
# settings program takes, every switch is one the program knows, and each
# option's command line draws the art into the saver's window in the shape
# it promises (black bars exactly where the picture's shape leaves them).
source "$(dirname "$0")/lib.sh"
entry=$3

# The entry as xscreensaver's settings program checks it, and the command
# line of its default and of each choice, one a line.
python3 - "$entry" >commands.txt <<'PY' || fail "the xscreensaver entry is not as xscreensaver reads it"
import shlex, sys, xml.etree.ElementTree as ET
root = ET.parse(sys.argv[1]).getroot()
allowed = {
    "command": {"arg"}, "select": {"id", "_label"}, "option": {"id", "_label", "arg-set"},
    "boolean": {"id", "_label", "arg-set", "arg-unset"}, "hgroup": set(), "vgroup": set(),
    "_description": set(), "xscreensaver-updater": set(), "video": {"href"},
    "number": {"id", "type", "arg", "_label", "_low-label", "_high-label", "low", "high",
               "default", "convert"},
}
def bad(why):
    sys.exit("chromaweave.xml: " + why)
if root.tag != "screensaver" or root.get("name") != "chromaweave" or not root.get("_label"):
    bad("not a screensaver entry named chromaweave")
ids = set()
for e in root.iter():
    if e is root:
        continue
    if e.tag not in allowed:
        bad("unknown tag <%s>" % e.tag)
    for a in e.attrib:
        if a not in allowed[e.tag]:
            bad('"%s" is not a valid option in <%s>' % (a, e.tag))
    if e.tag != "_description" and (e.text or "").strip():
        bad("random text in <%s>" % e.tag)
    if "id" in e.attrib:
        if e.get("id") in ids and e.tag != "option":
            bad("id %s twice" % e.get("id"))
        ids.add(e.get("id"))
    for a in ("arg", "arg-set", "arg-unset"):
        if a in e.attrib and not e.get(a).startswith("-"):
            bad('not a switch: "%s"' % e.get(a))
command = root.find("command").get("arg")
choices = [o.get("arg-set") for o in root.iter("option") if o.get("arg-set")]
choices += [b.get(a) for b in root.iter("boolean") for a in ("arg-set", "arg-unset") if b.get(a)]
if len(choices) < 2:
    bad("no choices")
print(command)
for c in choices:
    print(command + " " + c)
PY


# brightest X Y W H: the brightest channel value of that part of the window.
brightest() {
  /usr/bin/convert shot.png -crop "$3x$4+$1+$2" +repage -format '%[max]' info:
}

# The picture's width in the window for each shape, from its InternalAspect.
declare -A width_of=([1]=250 [2]=267 [3]=320 [4]=356 [5]=400 [6]=470 [7]=364)
while read -r line; do
  read -ra words <<<"$line"
  # A fresh saver's window each time, black as xscreensaver makes it:
  # 600x200, wider than every shape, so that a kept shape leaves bars at the
  # sides.
  coproc HOST { "$tools/host_window" 600 200; }
  read -r id <&"${HOST[0]}"
  XSCREENSAVER_WINDOW=$id "$program" "${words[@]}" >out.txt 2>err.txt &
  pid=$!
  width=600
  if [[ $line == *--keep-shape* ]]; then
    aspect=$(grep -o 'InternalAspect=[0-9]*' <<<"$line" | cut -d= -f2)
    width=${width_of[$aspect]}
  fi
  bar=$(((600 - width) / 2))
  # The art comes in after a moment (later on a loaded machine); until then
  # the window is black all over. Once it shows in the picture's part, the
  # bars must be black to the last pixel, and the picture must reach its
  # edges: the columns just inside them carry art.
  drawn=0
  for _ in $(seq 1 120); do
    kill -0 "$pid" 2>/dev/null || fail "'$line' ended early"
    import -window "$id" shot.png 2>/dev/null || fail "no screenshot of the saver's window"
    if [ "$(brightest $((bar + 2)) 0 $((width - 4)) 200)" -gt 0 ]; then
      if [ "$bar" -gt 1 ]; then
        [ "$(brightest 0 0 $((bar - 1)) 200)" = 0 ] || fail "'$line': the left bar is not black"
        [ "$(brightest $((600 - bar + 1)) 0 $((bar - 1)) 200)" = 0 ] ||
          fail "'$line': the right bar is not black"
      fi
      if [ "$(brightest $((bar + 1)) 0 8 200)" -gt 0 ] &&
        [ "$(brightest $((600 - bar - 9)) 0 8 200)" -gt 0 ]; then
        drawn=1
        break
      fi
    fi
    sleep 0.5
  done
  [ "$drawn" = 1 ] || fail "'$line' drew no art $width pixels wide into the saver's window"
  kill -TERM "$pid"
  exits_with 0
  grep -q 'X Error' err.txt && fail "'$line' had X errors"
  exec {HOST[1]}>&-
  wait "$HOST_PID" 2>/dev/null || true
done <commands.txt
echo "xscreensaver_options: the entry reads as xscreensaver reads it; $(wc -l <commands.txt) command lines each drew their shape"
