#!/usr/bin/env bash
# Runs the plug-in validator that ships beside the repository (../shared/tools/pluginval) on
# the built VST3 and LV2 at strictness 10, in its default order, under a virtual display:
#   - pluginval on the VST3 and on the LV2,
#   - pluginval-extra (adds "Allocations during process" and "Process called with a larger
#     than prepared block size") on both.
# The LV2 is validated by its URI: the validator's LV2 host searches ~/.lv2, so it runs with
# a private HOME whose .lv2/ links the built bundle.
#   pluginval.sh BUILD_DIR
# Skips, with a message, only when the validator is not there.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" && pwd)
tools="$root/../shared/tools/pluginval"
out="$build/Tavelorn_artefacts/Release"
vst3="$out/VST3/Tavelorn.vst3"
lv2="$out/LV2/Tavelorn.lv2"
uri=https://tavelorn.org/plugins/tavelorn

if [ ! -x "$tools/pluginval" ] || [ ! -x "$tools/pluginval-extra" ]; then
    echo "SKIP: the plug-in validator is not at $tools; the validator runs were not made"
    exit 0
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/tavelorn-pluginval.XXXXXX")
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/home/.lv2"
ln -s "$lv2" "$work/home/.lv2/Tavelorn.lv2"

failed=()
validate() {
    local name=$1 validator=$2 target=$3 log="$work/$1.log"
    local started=$SECONDS
    if HOME="$work/home" xvfb-run -a -s "-screen 0 1600x1200x24" \
        "$tools/$validator" --strictness-level 10 --validate "$target" >"$log" 2>&1; then
        echo "pluginval: $name passed ($((SECONDS - started)) s)"
    else
        echo "pluginval: $name FAILED; the end of its log:"
        grep -E "FAILED|!!!|Test failed|error" "$log" | head -20 || true
        tail -30 "$log"
        failed+=("$name")
    fi
}

validate vst3 pluginval "$vst3"
validate lv2 pluginval "$uri"
validate vst3-extra pluginval-extra "$vst3"
validate lv2-extra pluginval-extra "$uri"

if [ ${#failed[@]} -gt 0 ]; then
    echo "pluginval: failed: ${failed[*]}"
    exit 1
fi
echo "pluginval: VST3 and LV2 pass at strictness 10, with the extra tests"
