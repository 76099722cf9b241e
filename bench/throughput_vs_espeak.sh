#!/bin/sh
# Throughput of the whole kelvara program against espeak-ng's MBROLA route
# on the same German text, in characters per second, from one run each.
#
#   bench/throughput_vs_espeak.sh BUILD_DIR [TEXT_FILE_UTF8] [MAX_BYTES]
#
# Without a text file it takes the German fortunes (Debian package
# fortunes-de). espeak-ng needs an executable named mbrola on the path and
# the de2 voice (packages espeak-ng, mbrola, mbrola-de2).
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

now() { date +%s.%N; }

t0=$(now)
"$build/kelvara" -p "$build/data/" -i "$work/text.latin1" -o "$work/kelvara.pho"
t1=$(now)
k_secs=$(awk "BEGIN { print $t1 - $t0 }")
k_rate=$(awk "BEGIN { print $chars / $k_secs }")
printf 'kelvara:   %d characters in %.2f s: %.0f characters/s (%d MBROLA lines)\n' \
    "$chars" "$k_secs" "$k_rate" "$(grep -vc '^;' "$work/kelvara.pho")"

if ! command -v espeak-ng >/dev/null 2>&1 || ! command -v mbrola >/dev/null 2>&1; then
    echo "espeak-ng or mbrola missing: no comparison" >&2
    exit 0
fi
t0=$(now)
espeak-ng -v mb-de2 -q --pho -f "$work/text.utf8" > "$work/espeak.pho"
t1=$(now)
e_secs=$(awk "BEGIN { print $t1 - $t0 }")
e_rate=$(awk "BEGIN { print $chars / $e_secs }")
printf 'espeak-ng: %d characters in %.2f s: %.0f characters/s (%d MBROLA lines)\n' \
    "$chars" "$e_secs" "$e_rate" "$(grep -vc '^;' "$work/espeak.pho")"
printf 'ratio kelvara/espeak-ng: %.2f\n' "$(awk "BEGIN { print $k_rate / $e_rate }")"
