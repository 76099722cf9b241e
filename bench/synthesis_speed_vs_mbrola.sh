#!/bin/bash
# Synthesis speed: seconds of speech made per CPU second (user + system, all
# processes of a route), on the same German text in one run:
#   kelvara-synth -i FILE -o out.wav        (the engine's own waveform)
#   kelvara-synth -o out.wav < FILE         (the same from standard input)
#   kelvara -i FILE | mbrola VOICE - out.wav (the engine's MBROLA lines through mbrola)
#   espeak-ng -v de -f FILE -w out.wav      (a peer with its own synthesis)
# and the ratios of kelvara-synth's figure to the two peers'. Each figure is
# the median of RUNS runs (3); the peak memory of kelvara-synth is printed too,
# and on the whole of fortunes-de beside its first 150 KB.
#
#   bench/synthesis_speed_vs_mbrola.sh BUILD_DIR [VOICE_DIR] [TEXT_FILE_UTF8] [MAX_BYTES]
#
# VOICE (female or male, default female) picks the voice: its models and unit
# inventory come from VOICE_DIR, else from the build's recorded voices, else
# the build's synthetic inventory "synta" stands in for it. The text is
# TEXT_FILE_UTF8, else the first 150 KB of the German fortunes (Debian
# package fortunes-de), else a short built-in prose; MAX_BYTES cuts it.
# The peers are skipped, with a note, when they are absent: mbrola with the
# voice's database (packages mbrola, mbrola-de1, mbrola-de2) and espeak-ng
# (package espeak-ng).
set -eu

build=$(cd "${1:?build directory}" && pwd)
voice_dir=${2:-}
text=${3:-}
max=${4:-}
voice=${VOICE:-female}
runs=${RUNS:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

case "$voice" in
female) flag=-f mbrola_voice=de1 ;;
male) flag=-m mbrola_voice=de2 ;;
*) echo "VOICE must be female or male" >&2; exit 2 ;;
esac

if [ -z "$voice_dir" ]; then
    if [ -f "$build/data/voices/$voice.ind" ]; then
        voice_dir=$build/data/voices
    else
        echo "note: the build has no recorded voice $voice: the synthetic inventory stands in" >&2
        voice_dir=$work/voice
        mkdir -p "$voice_dir"
        cp "$build"/data/voices/* "$voice_dir"/
        for s in .ind .pm .mrk .ts; do cp "$build/synthetic-voices/synta$s" "$voice_dir/$voice$s"; done
    fi
fi
fortunes=/usr/share/games/fortunes/de
# All of fortunes-de as one text: plain fortune files only, without the
# '%' lines that separate the fortunes.
fortunes_text() {
    local f
    for f in "$fortunes"/*; do
        case "$f" in *.dat|*.u8|*asciiart*) continue ;; esac
        [ -f "$f" ] && grep -v '^%$' "$f"
    done
}
if [ -n "$text" ]; then
    cp "$text" "$work/text.utf8"
elif [ -d "$fortunes" ]; then
    fortunes_text | head -c "${max:-150000}" > "$work/text.utf8"
else
    echo "note: no text given and $fortunes missing (fortunes-de): a short built-in prose" >&2
    cat > "$work/text.utf8" <<'PROSE'
Am Abend kam sie nach Hause. Die Mutter wartete schon am Fenster, und alle freuten sich über
den langen Brief aus Hamburg. Der Wind wehte über das Land, und die Kinder spielten im Garten,
bis es dunkel wurde. Wie spät ist es? Es ist halb acht, sagte der Vater, und er legte das Buch
auf den Tisch. Morgen fahren wir früh los, denn der Weg in die Berge ist weit.
PROSE
    for i in $(seq 60); do cat "$work/text.utf8"; done > "$work/long" && mv "$work/long" "$work/text.utf8"
fi
if [ -n "$max" ]; then head -c "$max" "$work/text.utf8" > "$work/cut" && mv "$work/cut" "$work/text.utf8"; fi
iconv -c -f UTF-8 -t ISO-8859-1 "$work/text.utf8" > "$work/text.latin1" || true
printf 'text: %d bytes, voice %s from %s, median of %d runs\n' "$(stat -c %s "$work/text.latin1")" "$voice" \
    "$voice_dir" "$runs"

mkdir -p "$work/home"
echo "INVPATH=$voice_dir/" > "$work/home/.kelvararc"
export HOME=$work/home

# cpu NAME COMMAND: runs the shell command RUNS times; NAME.cpu gets the
# median of the user + system seconds of all its processes, NAME.mem the
# largest peak memory (kB) of its last run.
cpu() {
    local name=$1 command=$2 i t
    : > "$work/$name.all"
    for i in $(seq "$runs"); do
        TIMEFORMAT='%U %S'
        # A run's exit status is not the benchmark's concern (a named input
        # with an unspeakable sentence ends with 1).
        t=$( { time sh -c "$command" > /dev/null 2> "$work/$name.err" || true; } 2>&1 )
        awk -v t="$t" 'BEGIN { split(t, a, " "); print a[1] + a[2] }' >> "$work/$name.all"
    done
    sort -g "$work/$name.all" | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }' > "$work/$name.cpu"
    echo 0 > "$work/$name.mem"
    if [ -x /usr/bin/time ]; then
        /usr/bin/time -f '%M' -o "$work/$name.mem" sh -c "$command" > /dev/null 2>&1 || true
    fi
}

# speech FILE.wav: seconds of speech in a 16-bit mono WAV file, at its own rate.
speech() {
    local rate
    rate=$(od -A n -t u4 -j 24 -N 4 "$1" | tr -d ' ')
    awk -v n="$(stat -c %s "$1")" -v r="$rate" 'BEGIN { print (n - 44) / 2 / r }'
}

# report LABEL NAME WAV: one line; NAME.rate gets speech seconds per CPU second.
report() {
    local s c
    s=$(speech "$3")
    c=$(cat "$work/$2.cpu")
    awk -v s="$s" -v c="$c" 'BEGIN { print s / (c > 0 ? c : 0.001) }' > "$work/$2.rate"
    printf '%-34s %8.1f s of speech in %6.2f s CPU: %7.1f s of speech per CPU second, peak %d kB\n' "$1:" "$s" \
        "$c" "$(cat "$work/$2.rate")" "$(tail -n 1 "$work/$2.mem")"
}

ratio() { awk -v a="$(cat "$work/$1.rate")" -v b="$(cat "$work/$2.rate")" 'BEGIN { printf "%.2f", a / b }'; }

synth="'$build/kelvara-synth' -p '$build/data/' $flag"
cpu synth-i "$synth -i '$work/text.latin1' -o '$work/synth-i.wav'"
report "kelvara-synth -i" synth-i "$work/synth-i.wav"
cpu synth-stdin "$synth -o '$work/synth-stdin.wav' < '$work/text.latin1'"
report "kelvara-synth < text" synth-stdin "$work/synth-stdin.wav"

# Peak memory against the text's length: the text above and, when it is the
# start of fortunes-de, the whole of it (one run, its samples not kept).
if [ -z "$text" ] && [ -d "$fortunes" ] && [ -x /usr/bin/time ]; then
    fortunes_text | iconv -c -f UTF-8 -t ISO-8859-1 > "$work/whole.latin1" || true
    /usr/bin/time -f '%M' -o "$work/whole.mem" sh -c "$synth -i '$work/whole.latin1' -o /dev/null" > /dev/null 2>&1 || true
    printf 'kelvara-synth peak memory: %d kB on %d bytes, %d kB on all of fortunes-de (%d bytes)\n' \
        "$(tail -n 1 "$work/synth-i.mem")" "$(stat -c %s "$work/text.latin1")" "$(tail -n 1 "$work/whole.mem")" \
        "$(stat -c %s "$work/whole.latin1")"
fi

peers=""
database=/usr/share/mbrola/$mbrola_voice/$mbrola_voice
if command -v mbrola > /dev/null 2>&1 && [ -f "$database" ]; then
    cpu mbrola "'$build/kelvara' -p '$build/data/' $flag -i '$work/text.latin1' | mbrola -e '$database' - '$work/mbrola.wav'"
    report "kelvara | mbrola $mbrola_voice" mbrola "$work/mbrola.wav"
    peers="$peers mbrola"
else
    echo "note: mbrola or its voice $mbrola_voice missing (packages mbrola, mbrola-$mbrola_voice): no comparison with it" >&2
fi
if command -v espeak-ng > /dev/null 2>&1; then
    cpu espeak "espeak-ng -v de -f '$work/text.utf8' -w '$work/espeak.wav'"
    report "espeak-ng -w" espeak "$work/espeak.wav"
    peers="$peers espeak"
else
    echo "note: espeak-ng is not installed (package espeak-ng): no comparison with it" >&2
fi
for peer in $peers; do
    printf 'kelvara-synth / %-9s (speech per CPU second): %s (-i), %s (standard input)\n' "$peer" \
        "$(ratio synth-i "$peer")" "$(ratio synth-stdin "$peer")"
done
