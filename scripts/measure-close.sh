#!/usr/bin/env bash
# Closing the whole program, logged in on a MariaDB server of its own through a loopback proxy,
# with a poll tick and the reads of the options, charts, plan and NRG tabs in flight: the time
# until every window is hidden and until the end of the run lets the process end, once with the
# server answering (the floor) and once with the proxy accepting and never answering.
#   scripts/measure-close.sh [ROUNDS]   (default 3; medians are reported)
set -euo pipefail
rounds="${1:-3}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOREL_BUILD_DIR:-$root/build}"
dbdir="$(mktemp -d /tmp/vantorel-close.XXXXXX)"
trap 'bash "$root/scripts/mariadb.sh" stop "$dbdir"; rm -rf "$dbdir"' EXIT
cmake -S "$root" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target bench_ProgramClose > /dev/null
eval "$(bash "$root/scripts/mariadb.sh" start "$dbdir" | sed 's/^/export /')"
QT_QPA_PLATFORM=offscreen VANTOREL_CLOSE_ROUNDS="$rounds" "$build/bench/bench_ProgramClose" 2>&1 | grep -E '^Closing'
