#!/usr/bin/env bash
# CPU time the program uses per second with the data tab shown at the window's width for it, in its
# default style, with every power-flow line moving (a fixed reading: PV, house, grid and battery), as a
# window left open runs: once each line has composed its frames, the first time it stands at each of
# its steps (the seconds that takes and their CPU are printed per run), and,
# in the same run right after, with them stopped, and with an empty timer at the animation's rate in
# their place (what the machine charges for waking up alone), on the offscreen platform or (--xvfb)
# a virtual X display of its own, whose CPU (read from its own process) is then counted with the
# program's, beside the floor of any frame sent straight to that display: one pixel sent at the
# animation's rate. Three runs; the medians are reported as a share of one core: the data tab with every
# line moving, and of it the animation's own cost.
#   scripts/measure-cpu.sh [--xvfb] [SECONDS]   (default 10; each half of a run takes that long)
# VANTOREL_MEASURE_POWERS "PV OUT" (W): only the PV and output lines move, at those powers (default:
# every line, PV 2400 W, house 900 W).
set -euo pipefail
xvfb=0
if [ "${1:-}" = "--xvfb" ]; then xvfb=1; shift; fi
seconds="${1:-10}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOREL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target tst_DataTabPage > /dev/null

platform=offscreen
if [ "$xvfb" = 1 ]; then
  work="$(mktemp -d /tmp/vantorel-cpu.XXXXXX)"
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  display_pid=$!
  trap 'kill "$display_pid" 2>/dev/null || true; wait "$display_pid" 2>/dev/null || true; rm -rf "$work"' EXIT
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")" VANTOREL_MEASURE_DISPLAY_PID="$display_pid"
  platform=xcb
fi

# Program and display server together, ms per second, from a line of the measurement.
both() { sed -n "s/.*$1: \([0-9.]*\) ms, display server \([0-9.]*\) ms/\1 \2/p" | awk '{ print $1 + $2 }'; }
running=() stopped=() empty=() pixel=() program=() display=() warming=() warmed=()
for run in 1 2 3; do
  out="$(VANTOREL_MEASURE_SECONDS="$seconds" QT_QPA_PLATFORM="$platform" \
    "$build/tests/tst_DataTabPage" measureCpu 2>&1 | sed -n 's/^QINFO *: TestDataTabPage::measureCpu() //p')"
  echo "run $run:"
  echo "$out" | sed 's/^/  /'
  running+=("$(echo "$out" | both 'animation running')")
  stopped+=("$(echo "$out" | both 'animation stopped')")
  empty+=("$(echo "$out" | both 'empty timer at [0-9]* ms')")
  pixel+=("$(echo "$out" | both 'one pixel sent at [0-9]* ms')")
  warming+=("$(echo "$out" | sed -n 's/.*frames composed first: .*meanwhile: \([0-9.]*\) ms, display server \([0-9.]*\) ms/\1 \2/p' | awk '{ print $1 + $2 }')")
  warmed+=("$(echo "$out" | sed -n 's/.*frames composed first: [0-9]* in \([0-9.]*\) s.*/\1/p')")
  program+=("$(echo "$out" | sed -n 's/.*animation \(running\|stopped\): \([0-9.]*\) ms.*/\2/p' | awk 'NR == 1 { r = $1 } NR == 2 { print r - $1 }')")
  display+=("$(echo "$out" | sed -n 's/.*animation \(running\|stopped\): .*display server \([0-9.]*\) ms/\2/p' | awk 'NR == 1 { r = $1 } NR == 2 { print r - $1 }')")
done
median() { printf '%s\n' "$@" | sort -g | sed -n 2p; }
awk -v r="$(median "${running[@]}")" -v s="$(median "${stopped[@]}")" -v e="$(median "${empty[@]}")" \
  -v p="$(median "${program[@]}")" -v d="$(median "${display[@]}")" -v f="$(median "${pixel[@]}")" -v x="$xvfb" \
  -v w="$(median "${warming[@]}")" -v ws="$(median "${warmed[@]}")" 'BEGIN {
  printf "median of 3, CPU per second%s: animation running %.1f ms, stopped %.1f ms, empty timer %.1f ms\n", \
    x ? " (program and display server)" : "", r, s, e
  printf "every line moving: %.2f %% of a core%s (goal: below 1 %%); of it the animation %.2f %%%s; an empty timer at its rate %.2f %%\n", \
    r / 10, x ? ", program and display server" : "", (r - s) / 10, \
    x ? sprintf(" (the program %.2f %%, the display server %.2f %%)", p / 10, d / 10) : "", (e - s) / 10
  if (x) printf "a frame'"'"'s floor, one pixel sent to the display at that rate: %.2f %% of a core, program and display server\n", f / 10
  printf "before the measurement, the lines composing their frames once: %.1f s at %.2f %% of a core%s\n", ws, w / 10, \
    x ? ", program and display server" : ""
}'
