#!/bin/sh
# Throughput of the whole kelvara program against espeak-ng's MBROLA route
# on the same German text, from one run each: kelvara reading the file (-i),
# reading standard input redirected from the file and through a pipe, its
# start-up time on an empty text and its peak memory.
#
#   bench/throughput_vs_espeak.sh BUILD_DIR [TEXT_FILE_UTF8] [MAX_BYTES]
#
# Without a text file it takes the German fortunes (Debian package
# fortunes-de). espeak-ng needs an executable named mbrola on the path and
# the de2 voice (packages espeak-ng, mbrola, mbrola-de2). Set CPU to a core
# number to pin every run to that core (taskset). Start-up times are the
# median of STARTUP_RUNS runs (21). The three routes run in turn ROUNDS
# times (3): the times shown are medians, and each ratio is the median of
# the rounds' ratios, so that a machine whose speed drifts between minutes
# compares runs made side by side. With GNU time each ratio is also given
# in CPU time (user + system), which a loaded machine disturbs less.
set -eu

build=${1:?build directory}
text=${2:-}
max=${3:-0}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "$text" ]; then
    dir=/usr/share/games/fortunes/de
    [ -d "$dir" ] || { echo "no text given and $dir missing (fortunes-de)" >&2; exit 2; }
    # Plain fortune files only; '%' lines separate the fortunes.
    for f in "$dir"/*; do
        case "$f" in *.dat|*.u8|*asciiart*) continue ;; esac
        [ -f "$f" ] && grep -v '^%$' "$f"
    done > "$work/text.utf8"
else
    cp "$text" "$work/text.utf8"
fi
if [ "$max" -gt 0 ]; then
    head -c "$max" "$work/text.utf8" > "$work/cut" && mv "$work/cut" "$work/text.utf8"
fi
iconv -c -f UTF-8 -t ISO-8859-1 "$work/text.utf8" > "$work/text.latin1" || true
chars=$(wc -m < "$work/text.latin1")
: > "$work/empty"

pin=""
if [ -n "${CPU:-}" ] && command -v taskset >/dev/null 2>&1; then pin="taskset -c $CPU"; fi
gnutime=""
if [ -x /usr/bin/time ]; then gnutime=/usr/bin/time; fi

now() { date +%s.%N; }
secs() { awk "BEGIN { print $2 - $1 }"; }

# run NAME COMMAND...: times one run; its peak memory goes to NAME.mem,
# its CPU seconds to NAME.cpu (0 without GNU time).
run() {
    name=$1
    shift
    t0=$(now)
    if [ -n "$gnutime" ]; then
        $gnutime -f '%U %S %M' -o "$work/$name.time" $pin "$@"
        tail -n 1 "$work/$name.time" | awk '{ print $3 }' > "$work/$name.mem"
        tail -n 1 "$work/$name.time" | awk '{ print $1 + $2 }' > "$work/$name.cpu"
    else
        $pin "$@"
        echo 0 > "$work/$name.mem"
        echo 0 > "$work/$name.cpu"
    fi
    t1=$(now)
    secs "$t0" "$t1" > "$work/$name.secs"
}

report() {
    s=$(cat "$work/$1.secs")
    printf '%-16s %d characters in %.2f s (median): %.0f characters/s, peak %d kB (%d MBROLA lines)\n' \
        "$1:" "$chars" "$s" "$(awk "BEGIN { print $chars / $s }")" "$(tail -n 1 "$work/$1.mem")" \
        "$(grep -vc '^;' "$2" || true)"
}

# startup NAME COMMAND...: the median of several runs (one run of a few
# milliseconds is mostly noise); peak memory of the last goes to NAME.mem.
startup_runs=${STARTUP_RUNS:-21}
startup() {
    name=$1
    shift
    : > "$work/$name.all"
    i=0
    while [ "$i" -lt "$startup_runs" ]; do
        run "$name" "$@"
        cat "$work/$name.secs" >> "$work/$name.all"
        i=$((i + 1))
    done
    sort -g "$work/$name.all" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }' \
        > "$work/$name.secs"
}

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

comparing=1
if ! command -v espeak-ng >/dev/null 2>&1 || ! command -v mbrola >/dev/null 2>&1; then
    echo "espeak-ng or mbrola missing: no comparison" >&2
    comparing=0
fi
rounds=${ROUNDS:-3}
[ "$rounds" -ge 1 ] 2>/dev/null || rounds=1
: > "$work/kelvara-i.all"
: > "$work/kelvara-stdin.all"
: > "$work/kelvara-pipe.all"
: > "$work/espeak-ng.all"
: > "$work/ratio-i.all"
: > "$work/ratio-stdin.all"
: > "$work/ratio-pipe.all"
: > "$work/cpu-ratio-i.all"
: > "$work/cpu-ratio-stdin.all"
: > "$work/cpu-ratio-pipe.all"
r=0
while [ "$r" -lt "$rounds" ]; do
    run kelvara-i "$build/kelvara" -p "$build/data/" -i "$work/text.latin1" -o "$work/kelvara-i.pho"
    run kelvara-stdin sh -c "'$build/kelvara' -p '$build/data/' < '$work/text.latin1' > '$work/kelvara-stdin.pho'"
    run kelvara-pipe sh -c "cat '$work/text.latin1' | '$build/kelvara' -p '$build/data/' > '$work/kelvara-pipe.pho'"
    cat "$work/kelvara-i.secs" >> "$work/kelvara-i.all"
    cat "$work/kelvara-stdin.secs" >> "$work/kelvara-stdin.all"
    cat "$work/kelvara-pipe.secs" >> "$work/kelvara-pipe.all"
    if [ "$comparing" -eq 1 ]; then
        run espeak-ng sh -c "espeak-ng -v mb-de2 -q --pho -f '$work/text.utf8' > '$work/espeak.pho'"
        cat "$work/espeak-ng.secs" >> "$work/espeak-ng.all"
        e=$(cat "$work/espeak-ng.secs")
        awk "BEGIN { print $(cat "$work/kelvara-i.secs") / $e }" >> "$work/ratio-i.all"
        awk "BEGIN { print $(cat "$work/kelvara-stdin.secs") / $e }" >> "$work/ratio-stdin.all"
        awk "BEGIN { print $(cat "$work/kelvara-pipe.secs") / $e }" >> "$work/ratio-pipe.all"
        c=$(cat "$work/espeak-ng.cpu")
        if [ -n "$gnutime" ] && awk "BEGIN { exit !($c > 0) }"; then
            awk "BEGIN { print $(cat "$work/kelvara-i.cpu") / $c }" >> "$work/cpu-ratio-i.all"
            awk "BEGIN { print $(cat "$work/kelvara-stdin.cpu") / $c }" >> "$work/cpu-ratio-stdin.all"
            awk "BEGIN { print $(cat "$work/kelvara-pipe.cpu") / $c }" >> "$work/cpu-ratio-pipe.all"
        fi
    fi
    r=$((r + 1))
done
for name in kelvara-i kelvara-stdin kelvara-pipe espeak-ng; do
    [ -s "$work/$name.all" ] && median < "$work/$name.all" > "$work/$name.secs"
done

report kelvara-i "$work/kelvara-i.pho"
report kelvara-stdin "$work/kelvara-stdin.pho"
report kelvara-pipe "$work/kelvara-pipe.pho"
startup start-up "$build/kelvara" -p "$build/data/" -i "$work/empty" -o "$work/empty.pho"
printf '%-16s %.3f s (median of %d runs), peak %d kB\n' "start-up:" "$(cat "$work/start-up.secs")" "$startup_runs" \
    "$(tail -n 1 "$work/start-up.mem")"
[ "$comparing" -eq 1 ] || exit 0

report espeak-ng "$work/espeak.pho"
startup espeak-start sh -c "espeak-ng -v mb-de2 -q --pho -f '$work/empty' > /dev/null"
printf '%-16s %.3f s (median of %d runs)\n' "espeak start-up:" "$(cat "$work/espeak-start.secs")" "$startup_runs"
printf 'time kelvara/espeak-ng: %.2f (-i), %.2f (standard input), %.2f (pipe); median of %d rounds\n' \
    "$(median < "$work/ratio-i.all")" "$(median < "$work/ratio-stdin.all")" "$(median < "$work/ratio-pipe.all")" \
    "$rounds"
printf 'rounds -i:       %s\n' "$(tr '\n' ' ' < "$work/ratio-i.all")"
printf 'rounds stdin:    %s\n' "$(tr '\n' ' ' < "$work/ratio-stdin.all")"
printf 'rounds pipe:     %s\n' "$(tr '\n' ' ' < "$work/ratio-pipe.all")"
if [ -s "$work/cpu-ratio-i.all" ]; then
    printf 'CPU time kelvara/espeak-ng: %.2f (-i), %.2f (standard input), %.2f (pipe); median of %d rounds\n' \
        "$(median < "$work/cpu-ratio-i.all")" "$(median < "$work/cpu-ratio-stdin.all")" \
        "$(median < "$work/cpu-ratio-pipe.all")" "$rounds"
    printf 'CPU rounds -i:   %s\n' "$(tr '\n' ' ' < "$work/cpu-ratio-i.all")"
    printf 'CPU rounds stdin: %s\n' "$(tr '\n' ' ' < "$work/cpu-ratio-stdin.all")"
    printf 'CPU rounds pipe: %s\n' "$(tr '\n' ' ' < "$work/cpu-ratio-pipe.all")"
fi
