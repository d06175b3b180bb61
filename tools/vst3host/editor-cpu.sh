#!/bin/sh
# The CPU an open editor costs the host process, idle and with its meters moving,
# at the design size and at twice it: for each, the median over three runs of the
# host's CPU seconds with the editor open for 20 s, less the median for 1 s (start-up
# and shut-down), over the 19 s between, as a percentage of one core.
# Run under a display: xvfb-run -a -s "-screen 0 2560x1600x24" tools/vst3host/editor-cpu.sh HOST BUNDLE
set -eu
host=${1:?usage: editor-cpu.sh <OrvelleHost> <Orvelle.vst3>}
bundle=${2:?usage: editor-cpu.sh <OrvelleHost> <Orvelle.vst3>}
runs=${RUNS:-3}

cpu() {
    "$host" --plugin "$bundle" --soak-editor "$@" | sed -n 's/^cpu seconds //p'
}

median() {
    sort -n | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'
}

for size in 285x552 570x1104; do
    for mode in idle moving; do
        noise=
        [ "$mode" = moving ] && noise=--noise
        long=$(i=0; while [ $i -lt "$runs" ]; do cpu 20 --size "$size" $noise; i=$((i + 1)); done | median)
        short=$(i=0; while [ $i -lt "$runs" ]; do cpu 1 --size "$size" $noise; i=$((i + 1)); done | median)
        awk -v s="$size" -v m="$mode" -v l="$long" -v b="$short" \
            'BEGIN { printf "%-9s %-7s %6.2f s - %5.2f s = %5.2f s   %5.1f %% of a core\n", s, m, l, b, l - b, 100 * (l - b) / 19 }'
    done
done
