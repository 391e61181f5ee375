#!/usr/bin/env bash
# Two builds of the standalone app measured at the same time, each by standalone-tab-cpu.sh on
# its own virtual display and JACK server: both see the same minutes of the machine, whose
# speed moves from hour to hour by more than most changes to the editor. Prints, per round,
# each reading of the first build (A) and the second (B) side by side, then the means. Run it
# with the same build twice to see how far two slots differ on the machine at the time.
#   standalone-side-by-side.sh APP_A APP_B [ROUNDS] [SECONDS]
set -euo pipefail
a=$1
b=$2
rounds=${3:-3}
seconds=${4:-20}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
for round in $(seq 1 "$rounds"); do
    # The app started first is ahead in the readings' cycle; the builds take turns.
    if [ $((round % 2)) -eq 1 ]; then
        "$here/standalone-tab-cpu.sh" "$a" "$seconds" 1 >"$work/a" 2>&1 &
        first=$!
        "$here/standalone-tab-cpu.sh" "$b" "$seconds" 1 >"$work/b" 2>&1 &
        second=$!
    else
        "$here/standalone-tab-cpu.sh" "$b" "$seconds" 1 >"$work/b" 2>&1 &
        first=$!
        "$here/standalone-tab-cpu.sh" "$a" "$seconds" 1 >"$work/a" 2>&1 &
        second=$!
    fi
    wait "$first" "$second"
    echo "round $round (message thread, % of a core)"
    paste <(grep process "$work/a" | sed 's/ *process.*message thread */|/; s/ *%$//') \
        <(grep process "$work/b" | sed 's/.*message thread *//; s/ *%$//') |
        awk -F'[|\t]' '{ printf "  %-18s A %5s   B %5s\n", $1, $2, $3 }' | tee -a "$work/all"
done
awk '{ tab = $1; for (i = 2; $i != "A"; i++) tab = tab " " $i
       for (i = 1; i <= NF; i++) { if ($i == "A") sa[tab] += $(i + 1); if ($i == "B") sb[tab] += $(i + 1) }
       n[tab]++; if (!(tab in seen)) { seen[tab] = 1; order[++k] = tab } }
     END { print "means"; for (j = 1; j <= k; j++) { t = order[j]
           printf "  %-18s A %5.2f   B %5.2f\n", t, sa[t] / n[t], sb[t] / n[t] } }' "$work/all"
