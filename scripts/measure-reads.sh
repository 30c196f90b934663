#!/usr/bin/env bash
# Server reads of three accounts on a MariaDB server of their own (nothing else connects to it):
# first live values from freshly started readers beside the same statements on one open
# connection (the floor), a later poll tick, the time closing takes on the window's thread while
# every read waits on a server that accepts and never answers, and the server's Connections
# counter over SECONDS of polling every 2 s (it may grow by the three worker threads, no more).
# Then the whole program, logged in through a loopback proxy with a poll tick and the reads of
# the options, charts, plan and NRG tabs in flight, is closed: the time until every window is
# hidden and until the end of the run lets the process end, with the server answering (the
# floor) and with the proxy accepting and never answering (medians of VANTOREL_CLOSE_ROUNDS, 3).
#   scripts/measure-reads.sh [SECONDS]   (default 60)
set -euo pipefail
seconds="${1:-60}"
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOREL_BUILD_DIR:-$root/build}"
dbdir="$(mktemp -d /tmp/vantorel-reads.XXXXXX)"
trap 'bash "$root/scripts/mariadb.sh" stop "$dbdir"; rm -rf "$dbdir"' EXIT
cmake -S "$root" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target bench_ServerReads bench_ProgramClose > /dev/null
eval "$(bash "$root/scripts/mariadb.sh" start "$dbdir" | sed 's/^/export /')"
# The server stops with this script however it ends, killed too.
bash "$root/scripts/mariadb.sh" watch "$dbdir" &
VANTOREL_POLL_SECONDS="$seconds" "$build/bench/bench_ServerReads" --benchmark_min_time=1 2>&1 \
  | grep -E '^(BM_|Closing|Connections)'
QT_QPA_PLATFORM=offscreen "$build/bench/bench_ProgramClose" 2>&1 | grep -E '^Closing'
