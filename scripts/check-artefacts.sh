#!/usr/bin/env bash
# Checks that the build produced the standalone app and the VST3 and LV2 bundles,
# and that the LV2 bundle announces the plug-in under its URI.
set -euo pipefail
build=${1:-build}
out="$build/Tavelorn_artefacts/Release"
fail=0
for path in "$out/Standalone/Tavelorn" \
            "$out/VST3/Tavelorn.vst3/Contents/x86_64-linux/Tavelorn.so" \
            "$out/LV2/Tavelorn.lv2/manifest.ttl" \
            "$out/LV2/Tavelorn.lv2/libTavelorn.so"; do
    if [ ! -e "$path" ]; then
        echo "missing: $path"
        fail=1
    fi
done
if [ -e "$out/LV2/Tavelorn.lv2/manifest.ttl" ] && \
   ! grep -q "https://tavelorn.org/plugins/tavelorn" "$out/LV2/Tavelorn.lv2/manifest.ttl"; then
    echo "LV2 manifest does not carry the plug-in URI"
    fail=1
fi
[ $fail -eq 0 ] && echo "artefacts: standalone, VST3 and LV2 present"
exit $fail
