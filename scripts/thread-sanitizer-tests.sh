#!/usr/bin/env bash
# Builds the shared code with the thread sanitizer and runs the tests in which threads meet
# (taps, frame queue, waveform rings, learned-data hand-over, snapshots, the editor's reads
# while the audio thread plays, the capture service's background analysis). Any race report fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=${1:-build-tsan}
cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DTAVELORN_TSAN=ON \
    -DTAVELORN_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" -j"$(nproc)" --target TavelornTsanTests
export TSAN_OPTIONS="halt_on_error=1:second_deadlock_stack=1"
cd "$dir" && ctest --output-on-failure \
    -R "^(Concurrency|TripleBuffer|NoteWaveformRingThreads|LearnCaptureService|MonoTap)\."
