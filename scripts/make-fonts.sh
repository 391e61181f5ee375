#!/usr/bin/env bash
# Rebuilds the two embedded typefaces in resources/ from the Archivo family's npm packages
# (SIL Open Font License, resources/OFL.txt). Not part of the build: the TTFs are committed.
#   Archivo-Medium.ttf          the static Medium style as published
#   ArchivoCondensed-Bold.ttf   the variable font instanced at weight 700, width 75
# Needs npm and Debian's python3-fonttools and python3-brotli.
set -euo pipefail
repo=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
npm pack --silent @expo-google-fonts/archivo@0.4.2 >/dev/null
npm pack --silent @fontsource-variable/archivo@5.3.0 >/dev/null
mkdir static variable
tar xzf expo-google-fonts-archivo-0.4.2.tgz -C static
tar xzf fontsource-variable-archivo-5.3.0.tgz -C variable
cp static/package/500Medium/Archivo_500Medium.ttf "$repo/resources/Archivo-Medium.ttf"
/usr/bin/python3 - "$repo/resources/ArchivoCondensed-Bold.ttf" <<'PY'
import sys
from fontTools.ttLib import TTFont
from fontTools.varLib import instancer
font = TTFont("variable/package/files/archivo-latin-wdth-normal.woff2")
bold = instancer.instantiateVariableFont(font, {"wght": 700, "wdth": 75}, updateFontNames=False)
bold.flavor = None
names = {1: "Archivo Condensed", 16: "Archivo Condensed", 2: "Bold", 17: "Bold",
         4: "Archivo Condensed Bold", 6: "ArchivoCondensed-Bold"}
for record in bold["name"].names:
    if record.nameID in names:
        record.string = names[record.nameID]
bold["OS/2"].usWeightClass = 700
bold["OS/2"].usWidthClass = 3
bold.save(sys.argv[1])
PY
