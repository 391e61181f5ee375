#!/usr/bin/env bash
# Side by side in the project's own offline host: 60 s of bass (the 48 kHz fixtures, looped)
# through Debian's calf-plugins Bass Enhancer (LV2) and through Tavelorn's LV2 with the sub and
# harmonics on and with all six engines on, in 512-sample blocks. Prints each run's seconds of
# processing (the host's start-up, measured on a 0.1 s file, subtracted; best of three runs)
# and Tavelorn's cost over the peer's. Installs calf-plugins when it is missing.
#   bench/peer-side-by-side.sh [BUILD_DIR]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
# Absolute, since the plug-in is reached through a link from a private home folder.
build="$(cd "${1:-$root/build}" && pwd)"
host="$build/tests/TavelornHostCheck_artefacts/Release/TavelornHostCheck"
lv2="$build/Tavelorn_artefacts/Release/LV2/Tavelorn.lv2"
peer="http://calf.sourceforge.net/plugins/BassEnhancer"
ours="https://tavelorn.org/plugins/tavelorn"

if [ ! -x "$host" ] || [ ! -d "$lv2" ]; then
    echo "build the offline host and the LV2 first: make build" >&2
    exit 1
fi
missing=()
for package in calf-plugins bc python3; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done
if [ ${#missing[@]} -gt 0 ]; then
    sudo=""
    if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends "${missing[@]}"
fi

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
python3 - "$root/tests/fixtures/bass" "$work" <<'PY'
import array, glob, sys, wave
source, work = sys.argv[1], sys.argv[2]
lines = []
for path in sorted(glob.glob(source + "/*.wav")):
    with wave.open(path) as w:
        if w.getframerate() == 48000 and w.getnchannels() == 1:
            lines.append(array.array("h", w.readframes(w.getnframes())))
def write(name, seconds):
    mono = array.array("h")
    while len(mono) < seconds * 48000:
        for line in lines:
            mono.extend(line)
    mono = mono[: int(seconds * 48000)]
    stereo = array.array("h", bytes(4 * len(mono)))
    stereo[0::2] = mono
    stereo[1::2] = mono
    with wave.open(f"{work}/{name}", "wb") as w:
        w.setnchannels(2)
        w.setsampwidth(2)
        w.setframerate(48000)
        w.writeframes(stereo.tobytes())
write("bass60.wav", 60)
write("short.wav", 0.1)
PY

# The framework's LV2 host looks in ~/.lv2 among the system folders: a private HOME links ours.
mkdir -p "$work/home/.lv2"
ln -s "$lv2" "$work/home/.lv2/Tavelorn.lv2"

# Best of three runs of the host, in seconds.
best_seconds() {
    local best=""
    for _ in 1 2 3; do
        local start end took
        start=$(date +%s.%N)
        HOME="$work/home" "$host" LV2 "$@" >/dev/null 2>&1 || { echo "host run failed: $*" >&2; exit 1; }
        end=$(date +%s.%N)
        took=$(echo "$end - $start" | bc -l)
        if [ -z "$best" ] || [ "$(echo "$took < $best" | bc -l)" = 1 ]; then best=$took; fi
    done
    echo "$best"
}

# Processing seconds of one plug-in setting: the 60 s run less the 0.1 s run.
processing() {
    local plugin=$1
    shift
    local long short
    long=$(best_seconds "$plugin" "$work/bass60.wav" "$work/out.wav" --block 512 "$@")
    short=$(best_seconds "$plugin" "$work/short.wav" "$work/out.wav" --block 512 "$@")
    echo "$long - $short" | bc -l
}

all_six=(--set "Sub=1" --set "Harmonics=1" --set "Saturator=1" --set "Presence EQ=1"
    --set "Auto Comp=1" --set "Wide=1")
peer_s=$(processing "$peer")
none_s=$(processing "$ours")
sub_harm_s=$(processing "$ours" --set "Sub=1" --set "Harmonics=1")
all_s=$(processing "$ours" "${all_six[@]}")

row() { printf '%-40s %8.3f s  (%.2fx the peer)\n' "$1" "$2" "$(echo "$2 / $peer_s" | bc -l)"; }
printf '%-40s %8.3f s\n' "peer bass enhancer (calf, LV2)" "$peer_s"
row "Tavelorn LV2, no engine (analysis only)" "$none_s"
row "Tavelorn LV2, sub and harmonics" "$sub_harm_s"
row "Tavelorn LV2, all six engines" "$all_s"
