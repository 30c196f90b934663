#!/usr/bin/env bash
# Takes the pictures in docs/ afresh: every test that saves a screenshot runs on a virtual X
# display against a private MariaDB and the simulator, and writes its pictures into docs/.
#   scripts/screenshots.sh [test name...]   (default: every test that takes one;
#   VANTOREL_SCREENSHOT_DIR=folder writes them elsewhere)
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${VANTOREL_BUILD_DIR:-$root/build}"

bash "$root/scripts/deps.sh"
cmake -S "$root" -B "$build" -G Ninja > /dev/null
cmake --build "$build"

tests=("$@")
if [ ${#tests[@]} -eq 0 ]; then
  while IFS= read -r file; do
    tests+=("$(basename "$file" .cpp)")
  done < <(grep -rlE 'SaveScreenshotIfAsked|VANTOREL_SCREENSHOT_DIR' "$root/tests" --include='tst_*.cpp' | sort)
fi

dbdir="$(mktemp -d "${TMPDIR:-/tmp}/vantorel-shots.XXXXXX")"
trap 'bash "$root/scripts/mariadb.sh" stop "$dbdir" || true; rm -rf "$dbdir"' EXIT
eval "$(bash "$root/scripts/mariadb.sh" start "$dbdir" | sed 's/^/export /')"
# The server stops with this script however it ends, killed too.
bash "$root/scripts/mariadb.sh" watch "$dbdir" &
export VANTOREL_REQUIRE_DB=1 VANTOREL_SCREENSHOT_DIR="${VANTOREL_SCREENSHOT_DIR:-$root/docs}" QT_QPA_PLATFORM=xcb

status=0
for t in "${tests[@]}"; do
  echo "== $t"
  xvfb-run -a -s "-screen 0 1280x1024x24" "$build/tests/$t" -silent || status=$?
done
exit $status
