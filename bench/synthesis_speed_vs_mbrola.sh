#!/bin/bash
# Synthesis speed: seconds of speech made per second of CPU, kelvara-synth
# against mbrola on the same German prose, from one run each.
#
#   bench/synthesis_speed_vs_mbrola.sh BUILD_DIR [VOICE_DIR] [TEXT_FILE_UTF8]
#
# VOICE_DIR holds the voice's models and its unit inventory (female.ind ...);
# without it the build's synthetic inventory "synta" stands in for the
# voice. The peer renders kelvara's own MBROLA lines for the same text with
# the de1 voice (packages mbrola, mbrola-de1); both CPU times include the
# text analysis, so the difference is the signal generation.
set -eu

build=$(cd "${1:?build directory}" && pwd)
voice=${2:-}
text=${3:-}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

if [ -z "$voice" ]; then
    voice=$work/voice
    mkdir -p "$voice"
    cp "$build"/data/voices/* "$voice"/
    for s in .ind .pm .mrk .ts; do cp "$build/synthetic-voices/synta$s" "$voice/female$s"; done
fi
if [ -z "$text" ]; then
    cat > "$work/text.utf8" <<'PROSE'
Am Abend kam sie nach Hause. Die Mutter wartete schon am Fenster, und alle freuten sich über
den langen Brief aus Hamburg. Der Wind wehte über das Land, und die Kinder spielten im Garten,
bis es dunkel wurde. Wie spät ist es? Es ist halb acht, sagte der Vater, und er legte das Buch
auf den Tisch. Morgen fahren wir früh los, denn der Weg in die Berge ist weit.
PROSE
    for i in $(seq 60); do cat "$work/text.utf8"; done > "$work/long" && mv "$work/long" "$work/text.utf8"
else
    cp "$text" "$work/text.utf8"
fi
iconv -c -f UTF-8 -t ISO-8859-1 "$work/text.utf8" > "$work/text.latin1" || true

mkdir -p "$work/home"
echo "INVPATH=$voice/" > "$work/home/.kelvararc"
export HOME=$work/home

cpu() {  # runs a command, prints its user + system seconds
    local t
    TIMEFORMAT='%U %S'
    t=$( { time "$@" > /dev/null 2>&1; } 2>&1 )
    awk -v t="$t" 'BEGIN { split(t, a, " "); print a[1] + a[2] }'
}

k_cpu=$(cpu "$build/kelvara-synth" -p "$build/data/" -i "$work/text.latin1" -o "$work/kelvara.wav")
k_speech=$(awk -v n="$(stat -c %s "$work/kelvara.wav")" 'BEGIN { print (n - 44) / 2 / 16000 }')
printf 'kelvara-synth: %.1f s of speech in %.2f s CPU: %.1f s of speech per CPU second\n' \
    "$k_speech" "$k_cpu" "$(awk "BEGIN { print $k_speech / ($k_cpu > 0 ? $k_cpu : 0.001) }")"

if ! command -v mbrola >/dev/null 2>&1 || [ ! -f /usr/share/mbrola/de1/de1 ]; then
    echo "mbrola or its de1 voice missing: no comparison" >&2
    exit 0
fi
"$build/kelvara" -p "$build/data/" -i "$work/text.latin1" -o "$work/kelvara.pho"
k2_cpu=$(cpu "$build/kelvara" -p "$build/data/" -i "$work/text.latin1" -o "$work/again.pho")
m_cpu=$(cpu mbrola -e /usr/share/mbrola/de1/de1 "$work/kelvara.pho" "$work/mbrola.wav")
m_speech=$(awk -v n="$(stat -c %s "$work/mbrola.wav")" 'BEGIN { print (n - 44) / 2 / 16000 }')
total=$(awk "BEGIN { print $k2_cpu + $m_cpu }")
printf 'kelvara + mbrola: %.1f s of speech in %.2f s CPU (%.2f s text, %.2f s mbrola): %.1f s of speech per CPU second\n' \
    "$m_speech" "$total" "$k2_cpu" "$m_cpu" "$(awk "BEGIN { print $m_speech / ($total > 0 ? $total : 0.001) }")"
