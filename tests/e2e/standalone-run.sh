#!/usr/bin/env bash
# The standalone app under a virtual display on JACK's dummy backend: it starts, shows its
# window, passes audio from its input to its output, and quits cleanly on an interrupt.
#   standalone-run.sh APP COMPARE PLAYER FIXTURE
# Runs itself again inside xvfb-run, which owns the virtual display's lifetime.
if [ "${1:-}" != "--inside" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1200x24" bash "$0" --inside "$@"
fi
shift
source "$(dirname "$0")/e2e-common.sh"
app=$1 compare=$2 player=$3 fixture=$4
e2e_require "$app" "$compare" "$player" "$fixture"

cd "$E2E_WORK"
"$compare" stereo "$fixture" in.wav 5 || e2e_fail "cannot prepare the input"

e2e_start_jack standalone
e2e_start_standalone "$app" "^Tavelorn:out_2"
app_pid=$APP_PID

# The window is mapped on the virtual display.
for _ in $(seq 1 50); do
    xwininfo -root -tree 2>/dev/null | grep -q '"Tavelorn"' && break
    sleep 0.1
done
xwininfo -root -tree | grep '"Tavelorn"' | grep -q -E '[0-9]+x[0-9]+' ||
    e2e_fail "no Tavelorn window on the display"

e2e_play_and_record "$player" in.wav Tavelorn:in_1 Tavelorn:in_2 Tavelorn:out_1 Tavelorn:out_2 rec.wav 6.5

# Every engine is off in a fresh instance: the output is the input, delayed by the JACK
# round trip. Levels within 0.5 dB, third-octave bands within 1 dB.
"$compare" similar in.wav rec.wav 0.5 0.5 1.0 || e2e_fail "the standalone did not pass audio"

kill -INT $app_pid
for _ in $(seq 1 100); do
    kill -0 $app_pid 2>/dev/null || break
    sleep 0.1
done
kill -0 $app_pid 2>/dev/null && e2e_fail "the standalone did not quit within 10 s"
status=0
wait $app_pid || status=$?
[ $status -eq 0 ] || e2e_fail "the standalone quit with status $status"
echo "the standalone started, showed its window, passed audio and quit cleanly"
