#!/usr/bin/env bash
# Builds the unit tests with address and undefined-behaviour sanitizers (the shared code
# instrumented too) in their own folder and runs them. Only the test targets are built there.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-asan}
# clang, so that the same instrumented build also serves the fuzz targets.
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELORN_SANITIZE=ON -DTAVELORN_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTAVELORN_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target TavelornTests TavelornCoreTests
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cd "$dir" && xvfb-run -a -s "-screen 0 2560x1600x24" ctest --output-on-failure -j"$(nproc)" -E "^(cli|e2e)\."
