#!/bin/bash
# How close the waveform voices come to their sources: each sentence of a
# fixed German prose sample is rendered by kelvara-synth and, from kelvara's
# own MBROLA lines for it, by mbrola (de1 for the female voice, de2 for the
# male one); kelvara-speech-compare --summary then gives, per voice, the
# length and F0 errors, the mel-cepstral distance overall and per sound
# class, the periodicity of vowels (and mbrola's own), broken joins, the
# level against mbrola and the sounds that stay silent.
#
#   bench/voice_quality.sh BUILD_DIR [VOICE_DIR [SETTINGS [flat]]]
#
# VOICE_DIR holds the inventories female.* and male.* to measure (the
# build's own by default, also when given empty), so that two recordings can
# be compared in one run. SETTINGS, inline commands such as
# "{SynthesisMethod:-1}", go before every sentence: with the copy method the
# figures show what the recorded units account for without pitch and
# duration modification. "flat" sets every pitch point of the phoneme files
# (the reference's and the measures') to the voice's recording pitch: the
# copied units keep that pitch, and against the sentence's own contour the
# distance measures the pitch difference as much as the units.
set -eu

build=$(cd "${1:?build directory}" && pwd)
voices=${2:-}
settings=${3:-}
reference=${4:-}
case $reference in
    "" | flat) ;;
    *) echo "voice_quality: the fourth argument is \"flat\" or nothing, not \"$reference\"" >&2; exit 2 ;;
esac
# The recording pitches are those the build records the voices at.
voices_cmake=$(dirname "$0")/../cmake/modules/50-voices.cmake
recording_pitch() {
    sed -n 's/^foreach(entry \(.*\))$/\1/p' "$voices_cmake" | tr ' ' '\n' | awk -F: -v v="$1" '$1 == v { print $3 }'
}
mbrola_dir=${KELVARA_MBROLA_VOICES:-/usr/share/mbrola}
if ! command -v mbrola >/dev/null 2>&1; then
    echo "voice_quality: mbrola is not installed: nothing to compare with" >&2
    exit 2
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/voice-quality.XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

mkdir -p "$work/home"
if [ -n "$voices" ]; then
    voices=$(cd "$voices" && pwd)
    echo "INVPATH=$voices/" > "$work/home/.kelvararc"
fi
export HOME=$work/home

n=0
while IFS= read -r sentence; do
    [ -n "$sentence" ] || continue
    n=$((n + 1))
    printf '%s%s\n' "${settings:+$settings }" "$sentence" | iconv -f UTF-8 -t ISO-8859-1 > "$work/s$n.txt"
done <<'PROSE'
Am Abend kam sie müde nach Hause und stellte die Tasche in den Flur.
Die Mutter wartete schon am Fenster, denn der Zug hatte Verspätung.
Ein langer Brief aus Hamburg lag auf dem Tisch in der Küche.
Der Wind wehte kalt über die Felder, und die Bäume bogen sich.
Die Kinder spielten im Garten, bis es dunkel wurde.
Wie spät ist es eigentlich? Es ist schon halb acht.
Morgen fahren wir sehr früh los, weil der Weg in die Berge weit ist.
Der alte Fischer saß am Ufer und sah den Schiffen nach.
In der Stadt gibt es viele kleine Geschäfte und zwei große Kirchen.
Niemand wusste genau, wohin der fremde Reisende gegangen war.
Nach dem Essen tranken alle noch einen heißen Tee.
Seine Schwester studiert Chemie an der Universität in München.
Das Wetter soll sich am Wochenende endlich bessern.
Im Sommer schwimmen wir gern im See hinter dem Dorf.
Der Lehrer erklärte die Aufgabe ein zweites Mal, ganz langsam.
Auf dem Markt kaufte sie Äpfel, Birnen und frisches Brot.
Plötzlich klingelte das Telefon, und alle zuckten zusammen.
Die Straße war nass, und die Lichter spiegelten sich im Wasser.
Er schrieb jeden Tag ein paar Zeilen in sein kleines Heft.
Wer früh aufsteht, sieht die Sonne über dem Wald aufgehen.
Zwischen den Häusern lag ein schmaler Weg voller Blätter.
Der Arzt riet ihm, mehr zu schlafen und weniger zu arbeiten.
Vor dem Bahnhof standen drei Taxis und ein leerer Bus.
Zum Schluss bedankte sich der Bürgermeister bei allen Gästen.
PROSE

for entry in female:-f:de1 male:-m:de2; do
    IFS=: read -r voice flag source <<< "$entry"
    database=$mbrola_dir/$source/$source
    if [ ! -f "$database" ]; then
        echo "voice_quality: $voice: the mbrola voice $source is not installed" >&2
        continue
    fi
    hz=
    if [ -n "$reference" ]; then
        hz=$(recording_pitch "$voice")
        if [ -z "$hz" ]; then
            echo "voice_quality: $voice: no recording pitch in $voices_cmake" >&2
            exit 2
        fi
    fi
    : > "$work/$voice.list"
    for i in $(seq "$n"); do
        base=$work/$voice-$i
        "$build/kelvara" -p "$build/data/" "$flag" -i "$work/s$i.txt" -o "$base.pho" 2>> "$work/log"
        "$build/kelvara-synth" -p "$build/data/" "$flag" -i "$work/s$i.txt" -o "$base.wav" 2>> "$work/log"
        if [ -n "$reference" ]; then
            awk -v hz="$hz" 'NF > 2 { line = $1 " " $2; for (k = 3; k < NF; k += 2) line = line " " $k " " hz; print line; next } { print }' \
                "$base.pho" > "$base-flat.pho"
            mbrola -e "$database" "$base-flat.pho" "$base-mbrola.wav" 2>> "$work/log"
        else
            mbrola -e "$database" "$base.pho" "$base-mbrola.wav" 2>> "$work/log"
        fi
        echo "$base${reference:+-flat}.pho $base.wav $base-mbrola.wav" >> "$work/$voice.list"
    done
    echo "== $voice ($source${hz:+, reference at a flat $hz Hz})"
    "$build/kelvara-speech-compare" --summary "$work/$voice.list" | sed "s|$work/||g"
done
