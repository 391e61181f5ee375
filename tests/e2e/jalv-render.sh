#!/usr/bin/env bash
# A third-party host: jalv runs the built LV2 as a JACK client under jackd's dummy backend;
# ecasound plays a bass fixture in and records the output. The recording matches the
# command-line tool's rendering of the same settings in level and spectrum (not sample by
# sample: the plug-in starts listening at an offset that varies by a period).
#   jalv-render.sh CLI COMPARE LV2_BUNDLE FIXTURE
source "$(dirname "$0")/e2e-common.sh"
cli=$1 compare=$2 lv2=$3 fixture=$4
e2e_require "$cli" "$compare" "$lv2" "$fixture"
uri=https://tavelorn.org/plugins/tavelorn

cd "$E2E_WORK"
"$compare" stereo "$fixture" in.wav 6 || e2e_fail "cannot prepare the input"
# The same settings as plain values for both; the processor runs in JACK's 256-sample periods.
"$cli" render in.wav cli.wav --block 256 --set sub.enabled=1 --set sub.amount=100 \
    --set sat.enabled=1 --set sat.type=1 --set global.outputGain=-3 >cli.log 2>&1 ||
    e2e_fail "tavelorn-cli render failed"

e2e_start_jack jalv
client=tavelorn-jalv
# jalv reads commands from its standard input and stops at its end: a quiet pipe keeps it open.
LV2_PATH="$(dirname "$lv2")" jalv -x -n "$client" \
    -c sub_enabled=1 -c sub_amount=100 -c sat_enabled=1 -c sat_type=1 -c global_outputGain=-3 \
    "$uri" < <(sleep 120) >jalv.log 2>&1 &
e2e_track $!
e2e_wait_for_port "^$client:"
mapfile -t inputs < <(jack_lsp -p | paste - - | grep -F "$client:" | grep input | grep -v -i "midi\|atom\|control" | cut -f1 | head -2)
mapfile -t outputs < <(jack_lsp -p | paste - - | grep -F "$client:" | grep output | grep -v -i "midi\|atom\|control\|latency" | cut -f1 | head -2)
[ ${#inputs[@]} -eq 2 ] && [ ${#outputs[@]} -eq 2 ] || e2e_fail "expected two audio ports each way: $(jack_lsp)"

e2e_play_and_record in.wav "${inputs[0]}" "${inputs[1]}" "${outputs[0]}" "${outputs[1]}" \
    rec.wav 7.5

# Half a second trimmed at each end covers the start offset; level within 1 dB, bands within
# 3 dB: the pitch tracking starts a period apart, which moves note decisions by a few ms.
"$compare" similar cli.wav rec.wav 0.5 1.0 3.0 || e2e_fail "jalv's output does not match the CLI"
if "$compare" similar in.wav rec.wav 0.5 0.2 0.5 >/dev/null; then
    e2e_fail "jalv's output matches the unprocessed input: the settings did not arrive"
fi
echo "jalv's output matches the CLI rendering"
