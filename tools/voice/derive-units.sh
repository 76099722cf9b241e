#!/bin/sh
# Derives data/units/german.units: the units that the unit selection asks for
# on German text, closed into a set of legal initial and final units
# (kelvara-unit-list), then grown by every lookup that still finds nothing,
# until the list no longer changes. The text: the whole of the files that
# tools/prose-sample.sh samples and every word of the lexicon sources, ten
# to a sentence.
#
#   tools/voice/derive-units.sh BUILD_DIR [OUTPUT]
set -eu
build=$1
src=$(cd "$(dirname "$0")/../.." && pwd)
out=${2:-$src/data/units/german.units}
work=$(mktemp -d "${TMPDIR:-/tmp}/derive-units.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

sh "$src/tools/prose-sample.sh" 100000 > "$work/text"
for lex in "$src"/data/lexicon/*.lex; do
    awk -F'\t' '!/^#/ && NF >= 3 { printf "%s%s", $1, (++n % 10 ? " " : ".\n") } END { print "." }' "$lex"
done | iconv -f ISO-8859-1 -t UTF-8 >> "$work/text"

units="$build/kelvara-units --data $build/data"
$units --asked "$work/asked" < "$work/text" > /dev/null
$units --cluster-cells | sort -u > "$work/cells"
: > "$work/list"
round=0
while :; do
    round=$((round + 1))
    "$build/kelvara-unit-list" "$work/asked" "$work/cells" "$src"/data/lexicon/*.lex > "$work/next"
    if cmp -s "$work/list" "$work/next" || [ "$round" -gt 8 ]; then break; fi
    mv "$work/next" "$work/list"
    $units --index "$work/list" --missed "$work/missed" --check < "$work/text" > /dev/null || true
    sort -u "$work/asked" "$work/missed" > "$work/grown"
    mv "$work/grown" "$work/asked"
done
cp "$work/list" "$out"
echo "derive-units: $(grep -vc '^#' "$out") units in $out after $round rounds" >&2
