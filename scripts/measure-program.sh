#!/usr/bin/env bash
# The whole program as its user runs it, each figure beside a floor measured in the same run and
# its goal: start -> login window painted (beside a plain window of the same binary); a login of
# the three demo accounts -> their live values, with the window thread's longest pause (beside the
# same statements on one open connection, and a frame); the data tab's first visit; the server's
# Connections over that login and a visit of every tab (beside the threads that ran reads); each
# tab change's work on the window's thread (beside a frame); the AI plan load's work on the window's
# thread; the CPU of the program and of the display server (--xvfb, read from its own process) with
# the data tab shown and every line of its diagram moving (the controllers report fixed powers,
# whatever the time of day), once every line composed its frames (that time and its CPU noted),
# beside a frame's floor on that display (one pixel sent straight to it at the animation's rate, in
# turns of 2 s with the animation, the ratio the median of the pairs of turns; without one, beside
# the charts tab under the same polling), and the animation
# timers left running on other tabs; a poll tick's painting; on a
# link with latency each way from the program's start (a loopback proxy), the login to the day
# chart drawn and to the cards' values, and a tab's first read after the unused connections closed
# (beside their physical floor: the client library's connect, then the statements the program
# needs for them), each tab's first read right after the login (beside one round trip per
# statement it needs) and a poll tick (beside one round trip), the way back to the charts tab after
# the idle close and a day's chart data drawn (the window thread's work, beside a frame); direct
# mode, Vantorel 1 against a simulated controller's HTTP port (beside a plain GET);
# scripts/measure-cpu.sh. Every figure is stated beside its floor from the same run.
# It builds what it runs and starts its own MariaDB with the demo database, the demo plans and the
# controller simulator, all stopped at the end. Last, the connections the program holds on the
# server after five minutes on the data tab and after a tour of every tab, in real time with its
# own idle setting. The program runs with the style sheets beside it,
# its style stored as a user's is, on the offscreen platform or (--xvfb) a virtual X display.
# Everything it writes (the server's data, the program's settings and documents, the temporary
# and runtime files of what it starts) stays in a folder of its own in the build folder, removed at
# the end.
#   scripts/measure-program.sh [--xvfb]     (about twenty-five minutes)
# VANTOREL_MEASURE_STYLE (Dark; Air, Light), VANTOREL_MEASURE_LATENCIES ("50 300": milliseconds each
# way), VANTOREL_MEASURE_CPU_SECONDS (20: each half of a CPU measurement), VANTOREL_MEASURE_LOAD (0:
# that many busy loops run beside the program the whole time, a background load),
# VANTOREL_MEASURE_HELD_SECONDS (300: on the data tab before the connections held are counted),
# VANTOREL_MEASURE_PARTS ("start server latency direct cpu held": which parts run, for a quicker look),
# VANTOREL_MEASURE_PIECES (1: list the pieces of work over 1 ms and the window thread's pauses of the login
# and the data tab's visits, with the widgets' own paint events summed by widget).
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOREL_BUILD_DIR:-$root/build}"
style="${VANTOREL_MEASURE_STYLE:-Dark}"
latencies="${VANTOREL_MEASURE_LATENCIES:-50 300}"
cpu_seconds="${VANTOREL_MEASURE_CPU_SECONDS:-20}"
load="${VANTOREL_MEASURE_LOAD:-0}"
parts=" ${VANTOREL_MEASURE_PARTS:-start server latency direct cpu held} "
wanted() { [[ "$parts" == *" $1 "* ]]; }
xvfb=0
[ "${1:-}" = "--xvfb" ] && xvfb=1
case "$style" in Air) style_index=0 ;; Dark) style_index=1 ;; Light) style_index=2 ;;
  *) echo "measure-program.sh: VANTOREL_MEASURE_STYLE is Air, Dark or Light" >&2; exit 2 ;; esac

cmake -S "$root" -B "$build" -G Ninja > /dev/null
cmake --build "$build" --target measure_program vantorel_sim vantorel_demoplan > /dev/null
bench="$build/bench/measure_program"

work="$build/measure-program-$$"
rm -rf "$work"
mkdir -p "$work"
pids=()
cleanup() {
  if [ ${#pids[@]} -gt 0 ]; then
    kill "${pids[@]}" 2>/dev/null || true
    wait "${pids[@]}" 2>/dev/null || true
  fi
  bash "$root/scripts/mariadb.sh" stop "$work/db"
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
started=$SECONDS
# The temporary and runtime files of everything started below, and the program's folders.
eval "$(bash "$root/scripts/demo-env.sh" "$work" | sed 's/^/export /')"

eval "$(bash "$root/scripts/mariadb.sh" start "$work/db" | sed 's/^/export /')"
# The server and the programs started below stop with this script however it ends, killed too.
bash "$root/scripts/mariadb.sh" watch "$work/db" &
with_this_script=(setpriv --pdeathsig TERM --)
bash "$root/scripts/demo-db.sh" vantorel_demo
# The demo tools work as the administrator; the program has an account of its own, so the server's
# general log tells its statements from theirs.
program_password="$(od -An -N12 -tx1 /dev/urandom | tr -d ' \n')"
MYSQL_PWD="$VANTOREL_TEST_DB_PASSWORD" mariadb --no-defaults --protocol=tcp -h"$VANTOREL_TEST_DB_HOST" \
  -P"$VANTOREL_TEST_DB_PORT" -u"$VANTOREL_TEST_DB_USER" -e \
  "CREATE USER 'vantorel_program'@'%' IDENTIFIED BY '$program_password'; GRANT ALL ON vantorel_demo.* TO 'vantorel_program'@'%';"
VANTOREL_DB_HOST="$VANTOREL_TEST_DB_HOST" VANTOREL_DB_PORT="$VANTOREL_TEST_DB_PORT" VANTOREL_DB_NAME=vantorel_demo \
  VANTOREL_DB_USER="$VANTOREL_TEST_DB_USER" VANTOREL_DB_PASSWORD="$VANTOREL_TEST_DB_PASSWORD" \
  "$build/tools/demoplan/vantorel_demoplan" --once --login demo0001 --login demo0002 --login demo0003
read -r -a http_ports < <(python3 -c 'import socket
s = [socket.socket() for _ in range(3)]
for x in s: x.bind(("127.0.0.1", 0))
print(" ".join(str(x.getsockname()[1]) for x in s))')
"${with_this_script[@]}" "$build/tools/sim/vantorel_sim" --host "$VANTOREL_TEST_DB_HOST" --port "$VANTOREL_TEST_DB_PORT" \
  --database vantorel_demo --user "$VANTOREL_TEST_DB_USER" --password-env VANTOREL_TEST_DB_PASSWORD \
  --login demo0001 --login demo0002 --login demo0003 --expansion-login demo0001 \
  --http-port "${http_ports[0]}" --http-port "${http_ports[1]}" --http-port "${http_ports[2]}" \
  --flows 2400,900,520 >"$work/sim.log" 2>&1 &
pids+=($!)
for _ in $(seq 100); do grep -q '"eData"' "$work/sim.log" 2>/dev/null && break; sleep 0.1; done

if [ "$xvfb" = 1 ]; then
  "${with_this_script[@]}" Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  pids+=($!)
  # The animation's CPU counts the display server's with the program's.
  export VANTOREL_MEASURE_DISPLAY_PID=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  export DISPLAY=":$(cat "$work/display")"
  unset QT_QPA_PLATFORM
else
  export QT_QPA_PLATFORM=offscreen
fi
# The program as it is configured for a user: its database, a documents folder of its own, and
# every device address on loopback.
export VANTOREL_DB_HOST="$VANTOREL_TEST_DB_HOST" VANTOREL_DB_PORT="$VANTOREL_TEST_DB_PORT" VANTOREL_DB_NAME=vantorel_demo
export VANTOREL_DB_USER=vantorel_program VANTOREL_DB_PASSWORD="$program_password"
export VANTOREL_DEVICE_HOST=127.0.0.1 VANTOREL_FTP_HOST=127.0.0.1
export VANTOREL_MEASURE_CPU_SECONDS="$cpu_seconds"
log="$work/program.log"
# Each run starts with the local settings of a user who chose the style, nothing else stored.
fresh_settings() {
  rm -rf "$work/config"
  mkdir -p "$work/config/Vantorel"
  printf '[General]\nEStyle=%s\nEStyle_Name=%s\n' "$style_index" "$style" >"$work/config/Vantorel/settings.ini"
}
part() {
  fresh_settings
  "$bench" "$@" 2>>"$log" || { echo "    measure_program $* failed; its last lines:"; tail -n 5 "$log" | sed 's/^/    /'; }
}
painted() {
  fresh_settings
  VANTOREL_LAUNCH_US="${EPOCHREALTIME/./}" "$bench" "$1" 2>>"$log" | sed -n 's/^painted-ms //p'
}
median() { printf '%s\n' "$@" | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

for _ in $(seq "$load"); do
  ( while :; do :; done ) &
  pids+=($!)
done
loadavg() { cut -d' ' -f1-3 /proc/loadavg; }
echo "The program with the $style style on $( [ "$xvfb" = 1 ] && echo "a virtual X display" || echo "the offscreen platform" ), $(nproc) processors, $load busy loop(s) of this script beside it; load average at the start: $(loadavg)"
echo "| what the user waits for | measured | floor, same run | ratio | goal |"
echo "|---|---|---|---|---|"
if wanted start; then
  bare=() start=()
  for _ in 1 2 3 4 5; do
    bare+=("$(painted bare)")
    start+=("$(painted start)")
  done
  awk -v s="$(median "${start[@]}")" -v b="$(median "${bare[@]}")" 'BEGIN {
    printf "| Start -> login window painted, styled (median of 5) | %.1f ms | a plain window of the same binary, painted: %.1f ms | %.2fx | within 2x |\n", s, b, s / b
  }'
fi
if wanted server; then part server; fi
if wanted latency; then for latency in $latencies; do part latency "$latency"; done; fi
if wanted direct; then part direct "${http_ports[0]}"; fi
if wanted cpu; then
  # On a virtual X display of its own when the program ran on one.
  on_display=()
  [ "$xvfb" = 1 ] && on_display=(--xvfb)
  echo "scripts/measure-cpu.sh ${on_display[*]} $cpu_seconds (the data tab page alone):"
  VANTOREL_BUILD_DIR="$build" bash "$root/scripts/measure-cpu.sh" "${on_display[@]}" "$cpu_seconds" | sed -n '/^median of 3/,$ s/^/    /p'
fi
if wanted held; then part held; fi
echo "measured in $((SECONDS - started)) s; load average at the end: $(loadavg)"
