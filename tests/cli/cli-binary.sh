#!/usr/bin/env bash
# The built tavelorn-cli binary: its commands on a bass fixture and its exit statuses.
#   cli-binary.sh CLI COMPARE FIXTURE
source "$(dirname "$0")/../e2e/e2e-common.sh"
cli=$1 compare=$2 fixture=$3
e2e_require "$cli" "$compare" "$fixture"
cd "$E2E_WORK"

[ "$("$cli" params | wc -l)" -eq 33 ] || e2e_fail "params does not list 33 parameters"
"$cli" params | head -1 | grep -q -P '^0\tglobal\.outputGain\t' || e2e_fail "params' first line"

# With every engine off the output is the input, sample for sample.
"$cli" render "$fixture" out.wav >render.log 2>&1 || e2e_fail "render failed"
"$compare" equal "$fixture" out.wav 0 || e2e_fail "render with every engine off changed the audio"

"$cli" track "$fixture" --csv track.csv || e2e_fail "track failed"
head -1 track.csv | grep -q '^time_s,frequency_hz,voiced,midi,note,confidence$' ||
    e2e_fail "track's header"
"$cli" analyze "$fixture" --json learn.json >analyze.log || e2e_fail "analyze failed"
grep -q '"notes"' learn.json || e2e_fail "analyze wrote no notes"

expect_status() {
    local want=$1
    shift
    local got=0
    "$cli" "$@" >/dev/null 2>err.log || got=$?
    [ "$got" -eq "$want" ] || e2e_fail "'$*' exited $got, not $want: $(cat err.log)"
    [ -s err.log ] || e2e_fail "'$*' said nothing on standard error"
    [ ! -e bad.wav ] || e2e_fail "'$*' left bad.wav behind"
}
expect_status 1 render missing.wav bad.wav
expect_status 2 render "$fixture" bad.wav --set no.such=1
expect_status 2 render "$fixture" bad.wav --set sub.amount=-1
expect_status 2 render "$fixture" bad.wav --block 100000
expect_status 2 frobnicate
expect_status 2
echo "tavelorn-cli commands and exit statuses as documented"
