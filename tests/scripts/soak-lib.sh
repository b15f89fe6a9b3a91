# Sourced by the soak scripts (tests/desktop/soak.sh, tests/wine/scenarios/
# soak.sh): a program left running, sampled at a fixed interval, and held to
# staying flat once it has warmed up.
#
#   CW_SOAK_MINUTES   how long (soak_default_minutes, or 3, unless set; an
#                     hour by hand: 60)
#   CW_SOAK_INTERVAL  seconds between samples (10 unless set; 60 for an hour)
#   CW_SOAK_OUT       a file that keeps the samples (else only the log)
#
# A script may set soak_default_minutes and soak_least_warm_up (minutes)
# before it sources this file, for a host that takes longer to settle.
#
# The first third of the run, and at least soak_least_warm_up minutes (1
# unless the script says), is warm-up: the art
# makes its first textures, the allocator and the driver find their sizes.
# After it the open descriptors and the threads must not change at all (the
# program opens nothing and starts no thread while it runs), and resident
# memory may move within CW_SOAK_RSS_SLACK KiB (12288 unless set) of its
# warm-up peak: the art keeps three to five layers' images, each a 1024 by
# 1024 texture of 4 MiB that is made and freed as layers come and go, so
# the resident size swings by up to two of them, and a third for the
# allocator's high-water marks. Anything that grows with time passes that
# in an hour; a leak of one texture a layer does within minutes.
soak_minutes=${CW_SOAK_MINUTES:-${soak_default_minutes:-3}}
soak_least_warm_up=${soak_least_warm_up:-1}
soak_seconds=$(awk -v m="$soak_minutes" 'BEGIN {printf "%d", m * 60}')
soak_interval=${CW_SOAK_INTERVAL:-10}
soak_slack=${CW_SOAK_RSS_SLACK:-12288}

# soak_sample PID: "rss_kib fds threads" of the process.
soak_sample() {
  local rss threads fds
  rss=$(awk '/^VmRSS:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  threads=$(awk '/^Threads:/ {print $2}' "/proc/$1/status" 2>/dev/null) || return 1
  fds=$(find "/proc/$1/fd" -mindepth 1 -maxdepth 1 2>/dev/null | wc -l)
  [ -n "$rss" ] && echo "$rss $fds $threads"
}

# soak_run PID NAME [EXTRA]: samples the process every interval for the
# run's minutes, printing "minute rss_kib fds threads [extra]" lines (EXTRA
# is a command whose output is appended: what else the host can tell) into
# $soak_file; fails when the process ends early.
soak_file=
soak_run() {
  local pid=$1 name=$2 extra=${3:-} began now line
  soak_file=${CW_SOAK_OUT:-$(mktemp "${TMPDIR:-/tmp}/cw-soak-$name.XXXXXX")}
  : >"$soak_file"
  began=$(date +%s)
  while :; do
    now=$(date +%s)
    line=$(soak_sample "$pid") || { echo "soak $name: the program ended after $((now - began)) s"; return 1; }
    [ -z "$extra" ] || line="$line $($extra)"
    printf '%s %s\n' "$(awk -v s=$((now - began)) 'BEGIN {printf "%.2f", s / 60}')" "$line" |
      tee -a "$soak_file"
    [ $((now - began)) -lt "$soak_seconds" ] || break
    sleep "$soak_interval"
  done
}

# soak_check NAME: the samples after the warm-up are flat, as said above.
soak_check() {
  awk -v name="$1" -v slack="$soak_slack" -v minutes="$soak_minutes" -v least="$soak_least_warm_up" '
    { t[NR] = $1; rss[NR] = $2; fds[NR] = $3; thr[NR] = $4 }
    END {
      warm = minutes / 3; if (warm < least) warm = least
      for (i = 1; i <= NR && t[i] < warm; i++) {}
      first = i
      if (first > NR - 2) { printf "soak %s: too few samples after the warm-up\n", name; exit 1 }
      peak = 0
      for (i = 1; i < first; i++) if (rss[i] > peak) peak = rss[i]
      top = peak; bad = 0
      for (i = first; i <= NR; i++) {
        if (rss[i] > top) top = rss[i]
        if (fds[i] != fds[first] || thr[i] != thr[first]) bad = 1
      }
      printf "soak %s: %d samples over %.1f minutes; resident %d KiB at the warm-up peak, %d KiB at most after it (last %d); %d descriptors and %d threads after the warm-up%s\n",
        name, NR, t[NR], peak, top, rss[NR], fds[first], thr[first], bad ? ", NOT constant" : ", constant"
      if (bad) exit 1
      if (top > peak + slack) { printf "soak %s: resident memory grew by %d KiB past the warm-up peak (at most %d)\n", name, top - peak, slack; exit 1 }
    }' "$soak_file"
}
