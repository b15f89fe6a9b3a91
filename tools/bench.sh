#!/usr/bin/env bash
# Builds the benchmarks and runs all of them: the software frame against
# pixman and the memory floor, texture creation against zlib and plain
# libpng, the worst frame, start-up, the win32 device's keyed filtering
# against the software device's own draw, and long chromaweave-render runs
# under /usr/bin/time -v. Prints the tables of docs/performance.md.
#
#   tools/bench.sh [--baseline REV] [--own-bench] [--repetitions N] [--steps N,N,...]
#                  [--seed N] [--out DIR]
#
# --baseline REV  also measures commit REV, built from `git archive REV` with
#                 this tree's bench/ and assets/, so both builds run the same
#                 benchmarks on the same art; the runs alternate, so both see
#                 the same machine
# --own-bench     REV keeps its own bench/: for a REV from before a change of
#                 the interfaces the benchmarks call (the benchmarks' names
#                 and what they measure must be the same in both)
# --repetitions   repetitions per benchmark, run in random order so that a
#                 benchmark and its anchors see the same machine (the tables
#                 show medians; 9)
# --steps         lengths of the whole-process runs (10000,30000,100000); each
#                 also writes a trace, to count the layers alive at once;
#                 "" runs none
# --seed N        seed of the whole-process runs (1)
# --out DIR       where results go (build/perf/results)
set -euo pipefail

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
baseline=""
own_bench=0
repetitions=9
steps="10000,30000,100000"
seed=1
out="$root/build/perf/results"
while [ $# -gt 0 ]; do
  case "$1" in
    --baseline) baseline=$2; shift 2 ;;
    --own-bench) own_bench=1; shift ;;
    --repetitions) repetitions=$2; shift 2 ;;
    --steps) steps=$2; shift 2 ;;
    --seed) seed=$2; shift 2 ;;
    --out) out=$2; shift 2 ;;
    *) echo "usage: $0 [--baseline REV] [--own-bench] [--repetitions N] [--steps N,N] [--seed N] [--out DIR]" >&2; exit 2 ;;
  esac
done

targets=(cw_bench_frame cw_bench_texture cw_bench_process chromaweave-render)
programs=(cw_bench_frame cw_bench_texture cw_bench_process cw_bench_keyed_filter)

build() {  # source folder, build folder, extra cmake options
  cmake -S "$1" -B "$2" -G Ninja -DCMAKE_BUILD_TYPE=Release -DCW_BUILD_DESKTOP=OFF \
    -DCW_BUILD_BENCH=ON "${@:3}" >/dev/null
  local wanted=("${targets[@]}")
  # The keyed filtering's benchmark where the tree has the keyed filtering
  # and a bench/ that builds it (a baseline from before it has neither).
  if [ -f "$1/platform/win32/keyed_filter.cpp" ] && grep -q cw_bench_keyed_filter "$1/bench/bench.cmake"; then
    wanted+=(cw_bench_keyed_filter)
  else
    rm -f "$2/bench/cw_bench_keyed_filter"
  fi
  cmake --build "$2" --target "${wanted[@]}" -- -j "$(nproc)" >/dev/null
}

echo "building ($root)" >&2
build "$root" "$root/build/perf"
builds=("after=$root/build/perf")

if [ -n "$baseline" ]; then
  src="$root/build/perf-baseline/src"
  rm -rf "$src"
  mkdir -p "$src"
  git -C "$root" archive "$baseline" | tar -x -C "$src"
  [ "$own_bench" -eq 1 ] || cp "$root"/bench/*.cpp "$root"/bench/*.h "$root"/bench/bench.cmake "$src/bench/"
  cp "$root"/assets/*.png "$src/assets/"
  echo "building $baseline ($src)" >&2
  build "$src" "$root/build/perf-baseline/build" -DCW_BUILD_TESTS=OFF
  builds=("before=$root/build/perf-baseline/build" "${builds[@]}")
fi

rm -rf "$out"
mkdir -p "$out"
run_dir=$(mktemp -d)
trap 'rm -rf "$run_dir"' EXIT
printf 'Windowed = 0\r\n' >"$run_dir/settings.ini"

bench_args=(--benchmark_repetitions="$repetitions" --benchmark_enable_random_interleaving=true
  --benchmark_report_aggregates_only=true)
for program in "${programs[@]}"; do
  for entry in "${builds[@]}"; do
    label=${entry%%=*}
    folder=${entry#*=}
    [ -x "$folder/bench/$program" ] || continue
    mkdir -p "$out/$label"
    echo "$label: $program" >&2
    "$folder/bench/$program" "${bench_args[@]}" \
      --benchmark_out="$out/$label/$program.json" --benchmark_out_format=json >&2
  done
done

echo "$seed" >"$out/seed"
# A frame that nothing writes is not drawn: the long runs write every picture
# to /dev/null on one thread, as the program would draw them. A tool from
# before --jobs draws every picture unasked.
draws_unasked() { ! "$1/tools/render/chromaweave-render" --help | grep -q -- --jobs; }
IFS=, read -r -a lengths <<<"$steps"
for n in "${lengths[@]}"; do
  for entry in "${builds[@]}"; do
    label=${entry%%=*}
    folder=${entry#*=}
    draw_args=(--every 2 --y4m /dev/null --jobs 1)
    if draws_unasked "$folder"; then draw_args=(); fi
    echo "$label: chromaweave-render --seed $seed --steps $n" >&2
    (cd "$run_dir" && /usr/bin/time -v -o "$out/$label/render-$n.time" \
      "$folder/tools/render/chromaweave-render" --quiet --seed "$seed" --steps "$n" --desktop 1920x1080 \
      "${draw_args[@]}" --trace "$run_dir/trace.jsonl")
    python3 "$root/bench/report.py" --most-layers "$run_dir/trace.jsonl" >"$out/$label/render-$n.layers"
    rm -f "$run_dir/trace.jsonl"
  done
done

results=()
for entry in "${builds[@]}"; do results+=("${entry%%=*}=$out/${entry%%=*}"); done
{
  echo "Machine: $(lscpu | sed -n 's/^Model name: *//p'), $(nproc) CPUs;" \
    "load average at the end: $(cut -d' ' -f1-3 /proc/loadavg)"
  echo
  python3 "$root/bench/report.py" "${results[@]}"
} | tee "$out/report.md"
