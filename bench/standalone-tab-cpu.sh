#!/usr/bin/env bash
# The standalone app's processor time per tab with audio running: a private JACK server on
# the dummy backend, a 55 Hz tone burst four times a second into both inputs, the window on a
# virtual display, each tab selected in turn with a click on the tab bar and measured for a
# while after it settled, three times over, then once more each with the input disconnected.
# Prints the whole process's and the message thread's share of one core per reading.
#   standalone-tab-cpu.sh APP [SECONDS] [LAUNCHES]
# On a shared virtual machine the readings of one launch agree with each other while whole
# launches of the same build differ by a point or more: with LAUNCHES above 1 the app is
# started that many times and the medians over the launches' means end the output.
# Runs itself again inside xvfb-run, which owns the virtual display's lifetime.
# Installs xdotool when it is missing.
if [ "${1:-}" != "--inside" ]; then
    if ! command -v xdotool >/dev/null; then
        sudo=""
        if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
        DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y --no-install-recommends xdotool
    fi
    launches=${3:-1}
    if [ "$launches" -le 1 ]; then
        exec xvfb-run -a -s "-screen 0 2560x1600x24" bash "$0" --inside "$@"
    fi
    all=$(mktemp)
    trap 'rm -f "$all"' EXIT
    for launch in $(seq 1 "$launches"); do
        echo "launch $launch"
        xvfb-run -a -s "-screen 0 2560x1600x24" bash "$0" --inside "$1" "${2:-20}" |
            tee /dev/stderr | sed "s/^/$launch /" >>"$all"
    done 2>&1
    # Per launch and tab the mean of its readings, then per tab the median over the launches.
    awk '/process/ {
            tab = $2; for (i = 3; $i != "process"; i++) tab = tab " " $i
            key = $1 SUBSEP tab; p[key] += $(i + 1); m[key] += $(i + 5); n[key]++
            if (!(tab in seen)) { seen[tab] = 1; order[++tabs] = tab }
         }
         function median(list, count,    i, j, t) {
            for (i = 2; i <= count; i++)
                for (j = i; j > 1 && list[j - 1] > list[j]; j--) { t = list[j]; list[j] = list[j - 1]; list[j - 1] = t }
            return count % 2 ? list[(count + 1) / 2] : (list[count / 2] + list[count / 2 + 1]) / 2
         }
         END {
            print "median over launches of each launch'"'"'s mean:"
            for (t = 1; t <= tabs; t++) {
                count = 0
                for (key in n) {
                    split(key, parts, SUBSEP)
                    if (parts[2] == order[t]) { count++; ps[count] = p[key] / n[key]; ms[count] = m[key] / n[key] }
                }
                printf "%-18s process %5.1f %%   message thread %5.1f %%\n", order[t], median(ps, count), median(ms, count)
            }
         }' "$all"
    exit 0
fi
shift
source "$(dirname "$0")/../tests/e2e/e2e-common.sh"
app=$(realpath "$1") # the script works in its own folder
seconds=${2:-20}
e2e_require "$app"
command -v xdotool >/dev/null || e2e_fail "xdotool is needed to switch tabs"
command -v jack_metro >/dev/null || e2e_fail "jack_metro is needed for the tone bursts"

cd "$E2E_WORK"
e2e_start_jack uicpu
e2e_start_standalone "$app" "^Tavelorn:in_2"
app_pid=$APP_PID

jack_metro -n tavelorn-metro -b 240 -f 55 -A 0.5 -D 200 >metro.log 2>&1 &
e2e_track $!
e2e_wait_for_port "^tavelorn-metro:"
metro_port=$(jack_lsp | grep "^tavelorn-metro:" | head -1)
jack_connect "$metro_port" Tavelorn:in_1
jack_connect "$metro_port" Tavelorn:in_2

window=""
for _ in $(seq 1 50); do
    window=$(xdotool search --name '^Tavelorn$' 2>/dev/null | head -1) && [ -n "$window" ] && break
    sleep 0.1
done
[ -n "$window" ] || e2e_fail "no Tavelorn window on the display"
# The editor opens at 900 x 1176 logical units at 100 %, under the wrapper's title bar; the
# tab bar's two buttons share its width at 48 ... 84.
height=$(xdotool getwindowgeometry --shell "$window" | sed -n 's/^HEIGHT=//p')
title=$((height - 1176))
tab_y=$((title + 66))

ticks=$(getconf CLK_TCK)
cpu_ticks() { awk '{ print $14 + $15 }' "$1"; }
measure() {
    local name=$1 x=$2
    xdotool mousemove --window "$window" "$x" "$tab_y" click 1
    sleep 3
    local p0 m0 p1 m1
    p0=$(cpu_ticks /proc/$app_pid/stat)
    m0=$(cpu_ticks /proc/$app_pid/task/$app_pid/stat)
    sleep "$seconds"
    p1=$(cpu_ticks /proc/$app_pid/stat)
    m1=$(cpu_ticks /proc/$app_pid/task/$app_pid/stat)
    awk -v n="$name" -v p=$((p1 - p0)) -v m=$((m1 - m0)) -v t="$ticks" -v s="$seconds" \
        'BEGIN { printf "%-18s process %5.1f %%   message thread %5.1f %%\n", n, 100 * p / t / s, 100 * m / t / s }'
}
for _ in 1 2 3; do
    measure Monitor 225
    measure Setup 675
done
# The same with no input: what the window, the audio thread and the timers cost anyway.
jack_disconnect "$metro_port" Tavelorn:in_1
jack_disconnect "$metro_port" Tavelorn:in_2
sleep 5
measure "Monitor, no input" 225
measure "Setup, no input" 675
