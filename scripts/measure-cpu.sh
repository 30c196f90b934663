#!/usr/bin/env bash
# CPU time the program uses per second with the data tab shown at the window's width for it, in its
# default style, with every power-flow line moving (a fixed reading: PV, house, grid and battery), as a
# window left open runs: once each line has composed its frames, the first time it stands at each of
# its steps (the seconds that takes and their CPU are printed per run), on the offscreen platform
# or (--xvfb) a virtual X display of its own, whose CPU (read from its own process) is then counted
# with the program's, beside the floor of any frame sent straight to that display: one pixel sent at
# the animation's rate, taken in turns of 2 s with the animation (animation, floor, floor,
# animation...) so that both see the same state of the shared machine, the ratio taken pair by pair
# of turns and its median given; then, in the same run, with the lines stopped, and with an empty
# timer at the animation's rate in their place (what the machine charges for waking up alone). On
# the X display each run also measures the lines moving on screens scaled by each ratio of
# VANTOREL_MEASURE_RATIOS ("1.25 1.5 2"; empty for none; every other run in the reverse order),
# each in turns with its own floor, beside the same run's figure at 1. Three runs, the load average
# given at the start of each; the medians are reported as a share of one core, each beside its
# floor and goal: the data tab with every line moving beside a frame's floor (offscreen, where no
# frame goes straight to a display, beside the waking alone), and of it the animation's own cost.
# Everything it writes stays in a folder of its own in the build folder, removed at the end.
#   scripts/measure-cpu.sh [--xvfb] [SECONDS]   (default 10; each part of a run takes that long)
# VANTOREL_MEASURE_POWERS "PV OUT" (W): only the PV and output lines move, at those powers (default:
# every line, PV 2400 W, house 900 W).
set -euo pipefail
xvfb=0
if [ "${1:-}" = "--xvfb" ]; then xvfb=1; shift; fi
seconds="${1:-10}"
ratios=""
[ "$xvfb" = 1 ] && ratios="${VANTOREL_MEASURE_RATIOS-1.25 1.5 2}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOREL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target tst_DataTabPage > /dev/null

work="$build/measure-cpu-$$"
rm -rf "$work"
mkdir -p "$work"
display_pid=""
cleanup() {
  if [ -n "$display_pid" ]; then
    kill "$display_pid" 2>/dev/null || true
    wait "$display_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
# The test's own folders and whatever the libraries keep go into the work folder.
eval "$(bash "$root/scripts/demo-env.sh" "$work/env" | sed 's/^/export /')"

platform=offscreen
if [ "$xvfb" = 1 ]; then
  # Room for the window at the largest ratio.
  Xvfb -displayfd 3 -screen 0 2400x1600x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  display_pid=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")" VANTOREL_MEASURE_DISPLAY_PID="$display_pid"
  platform=xcb
fi

# Program and display server together, ms per second, from a line of the measurement.
both() { sed -n "s/.*$1: \([0-9.]*\) ms, display server \([0-9.]*\) ms/\1 \2/p" | awk '{ print $1 + $2 }'; }
measure() {
  VANTOREL_MEASURE_SECONDS="$seconds" QT_QPA_PLATFORM="$platform" "$@" \
    "$build/tests/tst_DataTabPage" measureCpu 2>&1 | sed -n 's/^QINFO *: TestDataTabPage::measureCpu() //p'
}
running=() stopped=() empty=() pixel=() program=() display=() warming=() warmed=() paired=()
declare -A scaled scaled_paired
# The animation over its floor in the same turns, as the measurement's line gives it.
paired_median() { sed -n 's/.*animation over its floor.*; median \([0-9.]*\)x/\1/p'; }
for run in 1 2 3; do
  echo "run $run (load average $(cut -d' ' -f1-3 /proc/loadavg)):"
  out="$(measure env)"
  echo "$out" | sed 's/^/  /'
  running+=("$(echo "$out" | both 'animation running')")
  stopped+=("$(echo "$out" | both 'animation stopped')")
  empty+=("$(echo "$out" | both 'empty timer at [0-9]* ms')")
  pixel+=("$(echo "$out" | both 'one pixel sent at [0-9]* ms')")
  paired+=("$(echo "$out" | paired_median)")
  warming+=("$(echo "$out" | sed -n 's/.*frames composed first: .*meanwhile: \([0-9.]*\) ms, display server \([0-9.]*\) ms/\1 \2/p' | awk '{ print $1 + $2 }')")
  warmed+=("$(echo "$out" | sed -n 's/.*frames composed first: [0-9]* in \([0-9.]*\) s.*/\1/p')")
  program+=("$(echo "$out" | sed -n 's/.*animation \(running\|stopped\): \([0-9.]*\) ms.*/\2/p' | awk 'NR == 1 { r = $1 } NR == 2 { print r - $1 }')")
  display+=("$(echo "$out" | sed -n 's/.*animation \(running\|stopped\): .*display server \([0-9.]*\) ms/\2/p' | awk 'NR == 1 { r = $1 } NR == 2 { print r - $1 }')")
  # Every other run takes the ratios the other way round, so that none is always the furthest
  # from the figure at 1.
  order="$ratios"
  [ $((run % 2)) = 0 ] && order="$(printf '%s\n' $ratios | tac | tr '\n' ' ')"
  for ratio in $order; do
    out="$(measure env QT_SCALE_FACTOR="$ratio" VANTOREL_MEASURE_BESIDE_FLOOR_ONLY=1)"
    echo "  at a ratio of $ratio: $(echo "$out" | grep 'animation running' || echo 'no figure'); $(echo "$out" | grep -o 'in [0-9]* pairs.*' || true)"
    scaled[$ratio]="${scaled[$ratio]:-} $(echo "$out" | both 'animation running')"
    scaled_paired[$ratio]="${scaled_paired[$ratio]:-} $(echo "$out" | paired_median)"
  done
done
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
r="$(median "${running[@]}")"
awk -v r="$r" -v s="$(median "${stopped[@]}")" -v e="$(median "${empty[@]}")" \
  -v p="$(median "${program[@]}")" -v d="$(median "${display[@]}")" -v f="$(median "${pixel[@]}")" -v x="$xvfb" \
  -v q="$(median "${paired[@]}")" -v qs="${paired[*]}" \
  -v w="$(median "${warming[@]}")" -v ws="$(median "${warmed[@]}")" 'BEGIN {
  printf "median of 3, CPU per second%s: animation running %.1f ms, stopped %.1f ms, empty timer %.1f ms\n", \
    x ? " (program and display server)" : "", r, s, e
  if (x) printf "every line moving: %.2f %% of a core, program and display server; a frame'"'"'s floor, one pixel sent to the display at the animation'"'"'s rate, in turns with it: %.2f %%; %.2fx the floor, turn by turn (runs %s; goal: within 1.2x)\n", \
    r / 10, f / 10, q, qs
  else printf "every line moving: %.2f %% of a core; the floor of waking up alone, an empty timer at its rate: %.2f %%; %.2fx the floor\n", \
    r / 10, e / 10, (e > 0 ? r / e : 0)
  printf "of it the animation %.2f %%%s; an empty timer at its rate %.2f %%\n", (r - s) / 10, \
    x ? sprintf(" (the program %.2f %%, the display server %.2f %%)", p / 10, d / 10) : "", (e - s) / 10
  printf "before the measurement, the lines composing their frames once: %.1f s at %.2f %% of a core%s\n", ws, w / 10, \
    x ? ", program and display server" : ""
}'
for ratio in $ratios; do
  # shellcheck disable=SC2086
  awk -v ratio="$ratio" -v s="$(median ${scaled[$ratio]})" -v r="$r" -v sq="$(median ${scaled_paired[$ratio]})" \
    -v q="$(median "${paired[@]}")" 'BEGIN {
    printf "every line moving at a ratio of %s: %.2f %% of a core; at 1 in the same runs %.2f %%; %.2fx (goal: within 1.3x); against its own floor %.2fx, at 1 %.2fx\n", \
      ratio, s / 10, r / 10, (r > 0 ? s / r : 0), sq, q
  }'
done
