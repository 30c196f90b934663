#!/usr/bin/env bash
# Installs what is missing, builds, starts a private MariaDB and runs every test.
#   scripts/test.sh [ctest arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTOREL_BUILD_DIR:-$here/build}

bash "$here/scripts/deps.sh"
cmake -S "$here" -B "$build" -G Ninja >/dev/null
cmake --build "$build"

dbdir=$(mktemp -d "${TMPDIR:-/tmp}/vantorel-testdb.XXXXXX")
cleanup() {
  bash "$here/scripts/mariadb.sh" stop "$dbdir" || true
  rm -rf "$dbdir"
}
trap cleanup EXIT
while IFS='=' read -r name value; do
  export "$name=$value"
done < <(bash "$here/scripts/mariadb.sh" start "$dbdir")
export VANTOREL_REQUIRE_DB=1

cd "$build"
status=0
ctest --output-on-failure "$@" || status=$?
exit $status
