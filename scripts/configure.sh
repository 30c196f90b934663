#!/usr/bin/env bash
# Configures a build folder for Ninja.
#   scripts/configure.sh BUILD [cmake arguments...]
# With ccache installed it launches the compilers, so a build folder made afresh (a new clone, a
# worktree, a sanitizer lane) takes what any earlier build compiled. How many jobs a build runs is
# cmake --build's: CMAKE_BUILD_PARALLEL_LEVEL when set, else Ninja's default (the cores + 2).
set -euo pipefail
here=$(cd "$(dirname "$0")/.." && pwd)
build=${1:?usage: configure.sh BUILD [cmake arguments...]}
shift
launcher=()
if command -v ccache >/dev/null 2>&1; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$here" -B "$build" -G Ninja "${launcher[@]}" "$@" >/dev/null
