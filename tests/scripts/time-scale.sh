# Sourced by the test scripts that wait on the programs they drive:
# time_scale prints how many times slower than a quiet machine this one runs
# at the moment, measured on a fixed piece of work (a shell loop that takes
# about 0.15 s on one quiet core of the machine these tests were written on),
# at least 1 and at most 8. CW_TIME_SCALE, when set, is taken instead.
# Limits are written for a quiet machine and multiplied by it, so a run on
# two cores shared with other work gets the time it needs, and a hang is
# still found.
time_scale() {
  if [ -n "${CW_TIME_SCALE:-}" ]; then
    echo "$CW_TIME_SCALE"
    return
  fi
  local began i=0 ms
  began=$(date +%s%N)
  while [ $i -lt 20000 ]; do i=$((i + 1)); done
  ms=$((($(date +%s%N) - began) / 1000000))
  i=$(((ms + 75) / 150))
  [ "$i" -ge 1 ] || i=1
  [ "$i" -le 8 ] || i=8
  echo "$i"
}
