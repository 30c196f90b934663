#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for the given number of seconds; a target that
# does not build is reported and the others still run.
#   fuzz/run.sh SECONDS [TARGET...]
# Crashes are written to build-fuzz/findings/<target>/. A target's seed inputs in
# fuzz/corpus/<target>/ and its dictionary fuzz/<target>.dict are used when present.
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
seconds=${1:?seconds}
shift || true
VANTOREL_FUZZ=1 bash "$here/scripts/deps.sh"
build="$here/build-fuzz"
CC=clang CXX=clang++ cmake -S "$here" -B "$build" -G Ninja -DVANTOREL_FUZZ=ON \
  -DVANTOREL_TESTS=OFF -DVANTOREL_BENCH=OFF -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in "$here"/fuzz/fuzz_*.cpp; do targets+=("$(basename "$f" .cpp)"); done
fi
status=0
for t in "${targets[@]}"; do
  # Each target is built on its own: one that no longer builds stops only itself.
  if ! cmake --build "$build" --target "$t" >"$build/$t.build.log" 2>&1; then
    echo "== $t does not build: see $build/$t.build.log"
    status=1
    continue
  fi
  mkdir -p "$build/findings/$t" "$build/corpus/$t"
  seeds=()
  [ -d "$here/fuzz/corpus/$t" ] && seeds+=("$here/fuzz/corpus/$t")
  dictionary=()
  [ -f "$here/fuzz/$t.dict" ] && dictionary+=(-dict="$here/fuzz/$t.dict")
  echo "== $t for ${seconds}s"
  if ! "$build/fuzz/$t" -max_total_time="$seconds" -print_final_stats=1 "${dictionary[@]}" \
      -artifact_prefix="$build/findings/$t/" "$build/corpus/$t" "${seeds[@]}" 2>"$build/findings/$t.log"; then
    echo "   finding: see $build/findings/$t/ and $build/findings/$t.log"
    status=1
  fi
  grep -E "stat::number_of_executed_units|stat::new_units_added" "$build/findings/$t.log" || true
done
exit $status
