#!/bin/bash
# Speaks the test sentences with each voice and measures them:
#   tools/voice-check/measure.sh BUILD OUT
# BUILD is a build tree with auriva-say and voice-measure built; OUT receives
# one folder of wave files a voice (recorded, builtin, espeak-ng) and
# figures.txt, and spectrogram-VOICE.png of the second sentence. A sentence ending in "?" is written as NNq.wav, others NNs.wav.
set -eu
build=$(cd "$1" && pwd)
out=$2
here=$(cd "$(dirname "$0")" && pwd)
say=$build/bin/auriva-say
measure=$build/bin/voice-measure
data=${AURIVA_HOME:-$build/share/auriva}
mkdir -p "$out"
out=$(cd "$out" && pwd)

# A settings folder of our own: the shipped settings with SAPI and TIPOSAPI set.
settings() {  # folder SAPI TIPOSAPI
    mkdir -p "$1"
    sed -e "s/^SAPI=.*/SAPI=$2/" -e "s/^TIPOSAPI=.*/TIPOSAPI=$3/" -e "s|^MBROLA_DB=.*|MBROLA_DB=nv1|" \
        "$data/AURIVA.INI" > "$1/AURIVA.INI"
}

speak() {  # voice
    local voice=$1 n=0
    rm -rf "${out:?}/$voice"
    mkdir -p "$out/$voice"
    while IFS= read -r line; do
        [ -n "$line" ] || continue
        n=$((n + 1))
        local kind=s
        case $line in *\?) kind=q ;; esac
        local file
        file=$(printf '%s/%s/%02d%s.wav' "$out" "$voice" "$n" "$kind")
        case $voice in
        espeak-ng) espeak-ng -v pt-br -w "$file" "$line" ;;
        *) AURIVA_WINDIR=$out/ini-$voice "$say" --wav "$file" "$line" ;;
        esac
    done < "$here/frases.txt"
}

settings "$out/ini-recorded" N 3
settings "$out/ini-builtin" S 3
{
    for voice in recorded builtin espeak-ng; do
        speak $voice
        # One sentence's spectrogram a voice, to look at.
        sox "$out/$voice/02q.wav" -n spectrogram -x 900 -y 257 -t "$voice" -o "$out/spectrogram-$voice.png"
        echo "== $voice"
        "$measure" "$out/$voice"/*.wav
    done
    echo "== recordings (som/letras, som/navira)"
    "$measure" --loudness "$data"/som/letras/*.wav "$data"/som/navira/*.wav
} | tee "$out/figures.txt"
