#!/bin/sh
# A fixed sample of German prose from the Debian package fortunes-de: the
# first fortunes of a few of its files, '%' separators left out, as UTF-8 on
# standard output. Status 2 when the package is not installed.
#
#   tools/prose-sample.sh [FORTUNES_PER_FILE]
set -eu
dir=/usr/share/games/fortunes/de
count=${1:-100}
[ -d "$dir" ] || { echo "prose-sample: $dir missing (package fortunes-de)" >&2; exit 2; }
for f in sprichworte zitate anekdoten; do
    [ -f "$dir/$f" ] && awk -v n="$count" '/^%$/ { if (++seen >= n) exit; next } { print }' "$dir/$f"
done
