#!/usr/bin/env bash
# Builds the program and its tests with a sanitizer, starts a private MariaDB and runs the tests.
#   scripts/sanitize.sh asan [ctest arguments...]   AddressSanitizer, LeakSanitizer and UBSan
#   scripts/sanitize.sh tsan [ctest arguments...]   ThreadSanitizer
# Each lane has its own build folder (build-asan, build-tsan; VANTOREL_BUILD_DIR overrides it).
# Every ASan, LSan and TSan report, from a test or from a process it starts (the simulator, the
# demo planner), is written to <build>/sanitizer-reports/ and printed at the end; any report fails
# the run. UBSan's runtime writes to the output only: its first report stops the test, which
# fails. Nothing of our own is suppressed: LeakSanitizer leaves out only what a system library
# keeps for itself by design (scripts/sanitizers/LeakSanitizer.supp says what and why); for what
# the tsan lane does about Qt, see the README.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
lane=${1:-}
case "$lane" in
asan) flags="-fsanitize=address,undefined -fno-omit-frame-pointer" ;;
tsan) flags="-fsanitize=thread" ;;
*)
  echo "usage: scripts/sanitize.sh asan|tsan [ctest arguments...]" >&2
  exit 2
  ;;
esac
shift
build=${VANTOREL_BUILD_DIR:-$here/build-$lane}
sanitizers=$here/scripts/sanitizers

bash "$here/scripts/deps.sh"
link_flags=$flags
if [ "$lane" = tsan ]; then
  # Tells ThreadSanitizer the ordering Qt's own (uninstrumented) locks give; see the file.
  sync_source=$sanitizers/QtSyncForTsan.cpp
  # Named by its source's hash: a changed file changes the link flags, so every program relinks.
  sync_object=$build/qt-sync/QtSyncForTsan-$(sha1sum "$sync_source" | cut -c1-12).o
  if [ ! -f "$sync_object" ]; then
    rm -rf "$build/qt-sync"
    mkdir -p "$build/qt-sync"
    # shellcheck disable=SC2046
    ${CXX:-g++} -c -fPIC $flags -O1 -g -std=c++20 -Wall -Wextra $(pkg-config --cflags Qt6Core) \
      "$sync_source" -o "$sync_object"
  fi
  # With Qt's core library after it, so that CMake's first check of the compiler, which links
  # a bare program with these flags, links too.
  link_flags="$flags $sync_object $(pkg-config --libs Qt6Core)"
fi
# -O1 keeps the reports' stacks close to the source; benchmarks are not tests and stay out.
bash "$here/scripts/configure.sh" "$build" \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g" \
  -DCMAKE_CXX_FLAGS="$flags" -DCMAKE_EXE_LINKER_FLAGS="$link_flags" \
  -DVANTOREL_BENCH=OFF -DVANTOREL_FUZZ=OFF
cmake --build "$build" -j "${VANTOREL_JOBS:-4}"

reports=$build/sanitizer-reports
rm -rf "$reports"
mkdir -p "$reports"
common="log_path=$reports/report:log_exe_name=1"
case "$lane" in
asan)
  export ASAN_OPTIONS="$common:detect_leaks=1:check_initialization_order=1"
  export LSAN_OPTIONS="suppressions=$sanitizers/LeakSanitizer.supp:print_suppressions=0"
  export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
  ;;
tsan)
  # A test with a report fails by the exit code (66); halt_on_error=0 lets it report all of them.
  # Accesses inside Qt and the system libraries, which are not instrumented, are not reported.
  export TSAN_OPTIONS="$common:halt_on_error=0:second_deadlock_stack=1:history_size=7:ignore_noninstrumented_modules=1"
  ;;
esac
# Instrumented code runs several times slower: give each test function more than Qt's 5 minutes.
export QTEST_FUNCTION_TIMEOUT=${QTEST_FUNCTION_TIMEOUT:-1200000}

# scripts/test.sh finds this build up to date, starts a private MariaDB and runs ctest.
status=0
VANTOREL_BUILD_DIR=$build bash "$here/scripts/test.sh" --timeout 3000 "$@" || status=$?

shopt -s nullglob
found=("$reports"/report.*)
if [ ${#found[@]} -gt 0 ]; then
  for f in "${found[@]}"; do
    echo "=== $(basename "$f")"
    cat "$f"
  done
  echo "sanitize.sh: ${#found[@]} process(es) reported; the reports are in $reports" >&2
  [ $status -eq 0 ] && status=1
fi
exit $status
