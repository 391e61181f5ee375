#!/usr/bin/env bash
# Runs each libFuzzer target for a bounded time against its seed corpus (the committed golden
# blobs and files), in the clang sanitizer build. Usage: fuzz.sh [SECONDS_PER_TARGET] [DIR]
# Crashes are written to DIR/fuzz-artifacts/ and fail the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-12}
dir=${2:-build-asan}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELORN_SANITIZE=ON -DTAVELORN_FUZZ=ON \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DTAVELORN_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target TavelornFuzz

fixtures=tests/fixtures
declare -A seeds=(
    [EnvelopeIoFuzz]="$fixtures/envelope-v1.b64"
    [HarmCorrectionIoFuzz]="$fixtures/harm-correction-v2.b64"
    [LearnResultIoFuzz]="$fixtures/learn-result-v1.b64"
    [MeasurementFileFuzz]="$fixtures/measurement-v1.tlmeas"
    [StateFuzz]="$fixtures/state-v1.bin"
)
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
artifacts="$dir/fuzz-artifacts"
mkdir -p "$artifacts"
for target in EnvelopeIoFuzz HarmCorrectionIoFuzz LearnResultIoFuzz MeasurementFileFuzz StateFuzz; do
    corpus="$dir/fuzz-corpus/$target"
    mkdir -p "$corpus"
    cp "${seeds[$target]}" "$corpus/"
    echo "== $target: ${seconds}s"
    "$dir/fuzz/$target" "$corpus" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -artifact_prefix="$artifacts/$target-" -print_final_stats=1 2>&1 |
        grep -E "^(#[0-9]+.*DONE|stat::number_of_executed_units|==[0-9]+==ERROR|SUMMARY)" || true
    if compgen -G "$artifacts/$target-*" >/dev/null; then
        echo "$target found a crash: $(ls "$artifacts"/$target-*)"
        exit 1
    fi
done
