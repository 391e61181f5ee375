#!/usr/bin/env bash
# A third-party host: jalv runs the built LV2 as a JACK client under jackd's dummy backend;
# the project's JACK player plays a bass fixture in and records the output. The recording matches the
# command-line tool's rendering of the same settings in level and spectrum (not sample by
# sample: the plug-in starts listening at an offset that varies by a period).
#   jalv-render.sh CLI COMPARE PLAYER LV2_BUNDLE FIXTURE
source "$(dirname "$0")/e2e-common.sh"
cli=$1 compare=$2 player=$3 lv2=$4 fixture=$5
e2e_require "$cli" "$compare" "$player" "$lv2" "$fixture"
uri=https://tavelorn.org/plugins/tavelorn

cd "$E2E_WORK"
"$compare" stereo "$fixture" in.wav 6 || e2e_fail "cannot prepare the input"
# One saved state for both: saturator on as Tube at 100 %, output -3 dB. The tool renders it
# in JACK's 256-sample periods. Only engines whose output does not depend on when the host
# started: the sub and harmonics follow the pitch tracker, whose 50 ms analyses fall at a
# phase set by how long the plug-in ran before the file, and moved third-octave bands by
# 0.8 to 2.6 dB from run to run. The offline host test covers them to the sample.
"$compare" state state.bin sat.enabled=1 sat.type=1 sat.amount=100 global.outputGain=-3 ||
    e2e_fail "cannot make the state"
"$cli" render in.wav cli.wav --block 256 --state state.bin >cli.log 2>&1 ||
    e2e_fail "tavelorn-cli render failed"

# jalv restores the same blob as the plug-in's LV2 state (jalv cannot set LV2 parameter
# properties from its command line).
mkdir state
cat >state/state.ttl <<TTL
@prefix atom: <http://lv2plug.in/ns/ext/atom#> .
@prefix lv2: <http://lv2plug.in/ns/lv2core#> .
@prefix pset: <http://lv2plug.in/ns/ext/presets#> .
@prefix state: <http://lv2plug.in/ns/ext/state#> .

<> a pset:Preset ;
    lv2:appliesTo <$uri> ;
    state:state [ <$uri:StateString> "$(cat state.bin.b64)" ] .
TTL

e2e_start_jack jalv
client=tavelorn-jalv
# jalv reads commands from its standard input and stops at its end: a pipe that this shell
# holds open keeps it running.
mkfifo commands
exec 3<>commands
LV2_PATH="$(dirname "$lv2")" jalv -x -n "$client" -l state "$uri" <commands >jalv.log 2>&1 &
e2e_track $!
e2e_wait_for_port "^$client:"
# A listing can come back empty when the server is still dropping the client of the listing
# before it (it then fails to notify that client and refuses the new one): asked again.
for _ in 1 2 3 4 5; do
    mapfile -t inputs < <(jack_lsp -p | paste - - | grep -F "$client:" | grep "input," | cut -f1 | head -2)
    mapfile -t outputs < <(jack_lsp -p | paste - - | grep -F "$client:" | grep "output," | cut -f1 | head -2)
    [ ${#inputs[@]} -eq 2 ] && [ ${#outputs[@]} -eq 2 ] && break
    sleep 0.2
done
[ ${#inputs[@]} -eq 2 ] && [ ${#outputs[@]} -eq 2 ] || e2e_fail "expected two audio ports each way: $(jack_lsp)"

e2e_play_and_record "$player" in.wav "${inputs[0]}" "${inputs[1]}" "${outputs[0]}" "${outputs[1]}" \
    rec.wav 7.5

# Half a second trimmed at each end covers the start offset; level within 1 dB, bands within
# 2 dB: the pitch tracking starts a period apart, which moves note decisions by a few ms.
"$compare" similar cli.wav rec.wav 0.5 1.0 2.0 || e2e_fail "jalv's output does not match the CLI"
if "$compare" similar in.wav rec.wav 0.5 0.2 0.5 >/dev/null; then
    e2e_fail "jalv's output matches the unprocessed input: the settings did not arrive"
fi
echo "jalv's output matches the CLI rendering"
