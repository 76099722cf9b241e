#!/bin/sh
# Regenerates data/lexicon/morvent-wiktionary.lex from the FreeDict+WikDict
# dictionaries of the Debian packages dict-freedict-deu-{fra,swe,spa,pol,rus}:
#   apt-get install dict-freedict-deu-fra dict-freedict-deu-swe \
#       dict-freedict-deu-spa dict-freedict-deu-pol dict-freedict-deu-rus
#   tools/wiktionary/regenerate.sh
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
dicts=/usr/share/dictd
set --
for lang in fra swe spa pol rus; do
    f="$dicts/freedict-deu-$lang.dict.dz"
    if [ ! -r "$f" ]; then
        echo "regenerate.sh: $f missing; install dict-freedict-deu-$lang" >&2
        exit 1
    fi
    set -- "$@" "$f"
done
python3 "$here/convert.py" "$root/data/lexicon/morvent-core.lex:$root/data/lexicon/morvent-loans.lex" \
    "$root/data/lexicon/morvent-wiktionary.lex" "$@"
python3 "$here/lexsort.py" --check "$root/data/lexicon/morvent-wiktionary.lex"
