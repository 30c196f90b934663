#!/usr/bin/env bash
# CPU time the program uses per second with the data tab shown and the power-flow lines moving,
# on the offscreen platform: builds the data tab test and runs its measurement.
#   scripts/measure-cpu.sh [SECONDS]   (default 10; each half of the run takes that long)
set -euo pipefail
seconds="${1:-10}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOREL_BUILD_DIR:-$root/build}"
cmake -S "$root" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target tst_DataTabPage > /dev/null
VANTOREL_MEASURE_SECONDS="$seconds" QT_QPA_PLATFORM=offscreen \
  "$build/tests/tst_DataTabPage" measureCpu 2>&1 | sed -n 's/^QINFO *: TestDataTabPage::measureCpu() //p'
