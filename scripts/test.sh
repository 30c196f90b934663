#!/usr/bin/env bash
# Installs what is missing, builds, starts a private MariaDB and runs every test, as many at once
# as the machine has cores (CTEST_PARALLEL_LEVEL, or a -j among the arguments, says otherwise);
# the tests that must run alone do (tests/CMakeLists.txt).
#   scripts/test.sh [ctest arguments...]
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${VANTOREL_BUILD_DIR:-$here/build}

bash "$here/scripts/deps.sh"
bash "$here/scripts/configure.sh" "$build"
cmake --build "$build"

# The run's temporary folder: the server's data and everything the tests and the programs they
# start leave there, crashed tests included, goes with the run, passed or failed.
run_tmp=$(mktemp -d "${TMPDIR:-/tmp}/vt-run.XXXXXX")
dbdir="$run_tmp/db"
cleanup() {
  bash "$here/scripts/mariadb.sh" stop "$dbdir" || true
  rm -rf "$run_tmp"
}
trap cleanup EXIT
trap 'exit 130' INT TERM
while IFS='=' read -r name value; do
  export "$name=$value"
done < <(bash "$here/scripts/mariadb.sh" start "$dbdir")
# The server stops with this script however it ends, killed too.
bash "$here/scripts/mariadb.sh" watch "$dbdir" &
export VANTOREL_REQUIRE_DB=1 TMPDIR="$run_tmp"

cd "$build"
status=0
ctest --output-on-failure -j "${CTEST_PARALLEL_LEVEL:-$(nproc)}" "$@" || status=$?
exit $status
