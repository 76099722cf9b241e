#!/bin/sh
# Retrains the duration networks, regression trees and decision trees from the
# standard corpus: the German fortunes of the Debian package fortunes-de (all
# files but asciiart) and the Wiktionary lexicon's words in carrier sentences.
# Writes data/vokal.par, data/kons.par, data/phonnet.net, data/vokale.tsr,
# data/kons.tsr, src/duration_tree_table.cpp and src/prominence_tree_table.cpp,
# and prints the held-out errors.
#
#   tools/train-prosody.sh [BUILD_DIR]     (default: build)
set -e
top=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$top/build}
fortunes=/usr/share/games/fortunes/de
[ -d "$fortunes" ] || { echo "train-prosody: $fortunes missing (apt-get install fortunes-de)" >&2; exit 1; }
cmake --build "$build" --target kelvara-train-prosody kelvara_data
texts=$(ls "$fortunes" | grep -v -e '\.dat$' -e '\.u8$' -e '^asciiart$' | sort | sed "s|^|$fortunes/|")
# shellcheck disable=SC2086
"$build/kelvara-train-prosody" -p "$build/data" -o "$top/data" -s "$top/src" \
    $texts "$top/data/lexicon/morvent-wiktionary.lex"
