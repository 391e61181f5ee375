#!/usr/bin/env bash
# The built VST3 and LV2 plug-ins, loaded by an offline host on the framework's plug-in
# hosting, render a bass fixture with a few engines on exactly as the command-line tool does
# with the same settings (to within float rounding).
#   host-render.sh CLI HOSTCHECK COMPARE VST3_BUNDLE LV2_BUNDLE FIXTURE
source "$(dirname "$0")/e2e-common.sh"
cli=$1 host=$2 compare=$3 vst3=$4 lv2=$5 fixture=$6
e2e_require "$cli" "$host" "$compare" "$vst3" "$lv2" "$fixture"

# Float rounding only: the plug-ins and the tool run the same compiled code on the same
# samples, so anything above a few units in the last place of a full-scale float is a
# real difference.
tolerance=1e-6

cd "$E2E_WORK"
"$compare" stereo "$fixture" in.wav 8 || e2e_fail "cannot prepare the input"

# Sub on at 100 %, harmonics on, saturator on as Tube, widener on, output -3 dB; the host
# sets normalised values (linear ranges: (plain - min) / (max - min); choices: index / (n - 1)).
"$cli" render in.wav cli.wav --block 512 \
    --set sub.enabled=1 --set sub.amount=100 --set harm.enabled=1 --set sat.enabled=1 \
    --set sat.type=1 --set wide.enabled=1 --set global.outputGain=-3 >cli.log 2>&1 ||
    e2e_fail "tavelorn-cli render failed"
host_settings=(--block 512 --set "Sub=1" --set "Sub Amount=0.6666667" --set "Harmonics=1"
    --set "Saturator=1" --set "Saturator Type=0.25" --set "Wide=1" --set "Output=0.5833333")

"$host" VST3 "$vst3" in.wav vst3.wav "${host_settings[@]}" >vst3.log 2>&1 ||
    e2e_fail "the VST3 host run failed"
"$compare" equal cli.wav vst3.wav "$tolerance" || e2e_fail "VST3 output differs from the CLI"

# The framework's LV2 host searches ~/.lv2 among its fixed folders: a private HOME links
# the built bundle there.
mkdir -p home/.lv2
ln -s "$lv2" home/.lv2/Tavelorn.lv2
HOME="$E2E_WORK/home" "$host" LV2 "https://tavelorn.org/plugins/tavelorn" in.wav lv2.wav \
    "${host_settings[@]}" >lv2.log 2>&1 || e2e_fail "the LV2 host run failed"
"$compare" equal cli.wav lv2.wav "$tolerance" || e2e_fail "LV2 output differs from the CLI"

# The engines acted: the rendering is not the input.
if "$compare" equal in.wav cli.wav 0.01 >/dev/null; then
    e2e_fail "the engines left the input unchanged"
fi
echo "VST3 and LV2 renderings equal the CLI rendering"
