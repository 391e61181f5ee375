# Shared by the end-to-end scripts (sourced): a scratch folder, a private JACK server with
# the dummy backend, and a trap that ends every process the script started, also when a
# check fails.
set -euo pipefail

E2E_PIDS=()
E2E_WORK=$(mktemp -d "${TMPDIR:-/tmp}/tavelorn-e2e.XXXXXX")

e2e_cleanup() {
    local pid i
    # Newest first: the clients leave before the JACK server they are connected to.
    for ((i = ${#E2E_PIDS[@]} - 1; i >= 0; i--)); do
        pid=${E2E_PIDS[i]}
        kill "$pid" 2>/dev/null || true
        # jackd and the clients end within a second of SIGTERM; anything that hangs is forced.
        for _ in 1 2 3 4 5 6 7 8 9 10; do
            kill -0 "$pid" 2>/dev/null || break
            sleep 0.2
        done
        kill -KILL "$pid" 2>/dev/null || true
    done
    # E2E_KEEP=1 keeps the scratch folder for a look at the files.
    if [ -z "${E2E_KEEP:-}" ]; then rm -rf "$E2E_WORK"; else echo "kept $E2E_WORK"; fi
}
trap e2e_cleanup EXIT

# Remembers a background process so that the trap ends it.
e2e_track() { E2E_PIDS+=("$1"); }

e2e_fail() {
    echo "FAIL: $*" >&2
    for log in "$E2E_WORK"/*.log; do
        [ -e "$log" ] || continue
        echo "--- $log" >&2
        tail -20 "$log" >&2
    done
    exit 1
}

# Fails when a built artefact or a fixture is missing: the tests run after the full build,
# and the fixtures are part of the repository.
e2e_require() {
    local path
    for path in "$@"; do
        [ -e "$path" ] || e2e_fail "$path is missing"
    done
}

# Starts jackd on the dummy backend under a server name of its own, so tests running in
# parallel never share a server. Exports JACK_DEFAULT_SERVER for every client started after.
e2e_start_jack() {
    export JACK_DEFAULT_SERVER="tavelorn-$1-$$"
    export JACK_NO_AUDIO_RESERVATION=1
    jackd --no-realtime -n "$JACK_DEFAULT_SERVER" -d dummy -r 48000 -p 256 \
        >"$E2E_WORK/jackd.log" 2>&1 &
    e2e_track $!
    jack_wait -w -t 10 >/dev/null || e2e_fail "jackd did not start"
}

# Waits until a JACK port whose full name matches the pattern exists.
e2e_wait_for_port() {
    local pattern=$1
    for _ in $(seq 1 100); do
        if jack_lsp 2>/dev/null | grep -q -- "$pattern"; then
            return 0
        fi
        sleep 0.1
    done
    e2e_fail "no JACK port matching $pattern"
}

# Plays a stereo file into two ports and records two ports into a file, for the given time,
# with the player given first (TavelornJackPlayRecord: it freewheels the server for the run,
# so no period is dropped however busy the machine is).
e2e_play_and_record() {
    local player=$1 input=$2 in1=$3 in2=$4 out1=$5 out2=$6 recording=$7 seconds=$8
    "$player" "$input" "$recording" "$in1" "$in2" "$out1" "$out2" "$seconds" \
        >"$E2E_WORK/player.log" 2>&1 </dev/null &
    local pid=$!
    e2e_track $pid
    wait $pid || e2e_fail "the player failed"
}

# Starts the standalone app with a fresh settings file in a private HOME under the scratch
# folder: JACK's "system" client as the device, and the input unmuted (the wrapper mutes it
# by default against feedback through speakers). Sets APP_PID and waits for the given port.
e2e_start_standalone() {
    local app=$1 port=$2
    mkdir -p "$E2E_WORK/home/.config"
    cat >"$E2E_WORK/home/.config/Tavelorn.settings" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<PROPERTIES>
  <VALUE name="audioSetup">
    <DEVICESETUP deviceType="JACK" audioOutputDeviceName="system" audioInputDeviceName="system"
                 audioDeviceRate="48000" audioDeviceBufferSize="256"/>
  </VALUE>
  <VALUE name="shouldMuteInput" val="0"/>
</PROPERTIES>
XML
    HOME="$E2E_WORK/home" "$app" >"$E2E_WORK/app.log" 2>&1 &
    APP_PID=$!
    e2e_track $APP_PID
    e2e_wait_for_port "$port"
}
