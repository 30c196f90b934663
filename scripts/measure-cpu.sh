#!/usr/bin/env bash
# CPU time the program uses per second with the data tab shown, in its default style, with the
# power-flow lines moving and, in the same run right after, with them stopped, and with an empty
# timer at the animation's rate in their place (what the machine charges for waking up alone), on
# the offscreen platform. Three runs; the medians are reported side by side with the animation's
# own cost, as a share of one core.
#   scripts/measure-cpu.sh [SECONDS]   (default 10; each half of a run takes that long)
set -euo pipefail
seconds="${1:-10}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOREL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target tst_DataTabPage > /dev/null
running=() stopped=() empty=()
for run in 1 2 3; do
  out="$(VANTOREL_MEASURE_SECONDS="$seconds" QT_QPA_PLATFORM=offscreen \
    "$build/tests/tst_DataTabPage" measureCpu 2>&1 | sed -n 's/^QINFO *: TestDataTabPage::measureCpu() //p')"
  echo "run $run:"
  echo "$out" | sed 's/^/  /'
  running+=("$(echo "$out" | sed -n 's/.*animation running: \([0-9.]*\) ms/\1/p')")
  stopped+=("$(echo "$out" | sed -n 's/.*animation stopped: \([0-9.]*\) ms/\1/p')")
  empty+=("$(echo "$out" | sed -n 's/.*empty timer at [0-9]* ms: \([0-9.]*\) ms/\1/p')")
done
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
r="$(median "${running[@]}")"
s="$(median "${stopped[@]}")"
e="$(median "${empty[@]}")"
awk -v r="$r" -v s="$s" -v e="$e" 'BEGIN {
  printf "median of 3, CPU per second: animation running %.1f ms, stopped %.1f ms, empty timer %.1f ms\n", r, s, e
  printf "the animation costs %.2f %% of a core (goal: below 1 %%); an empty timer at its rate %.2f %%\n", (r - s) / 10, (e - s) / 10
}'
