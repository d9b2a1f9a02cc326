#!/bin/bash
# ThreadSanitizer over the threads the program has: SDL's audio thread
# handing blocks back to the window's queue, speech (the recorded voice and
# the built-in one) waiting on those callbacks, and the first look for a
# braille display beside start-up. Not part of CI.
# usage: tests/soak/tsan.sh [BUILD] [DATA]   (DATA: a data folder a build made)
set -eu
src=$(cd "$(dirname "$0")/../.." && pwd)
build=${1:-$src/build-tsan}
data=${2:-$src/build/share/auriva}
flags="-O1 -g1 -fsanitize=thread -DNDEBUG"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  "-DCMAKE_CXX_FLAGS_RELWITHDEBINFO=$flags" "-DCMAKE_C_FLAGS_RELWITHDEBINFO=$flags" \
  -DCMAKE_EXE_LINKER_FLAGS=-fsanitize=thread -DCMAKE_SHARED_LINKER_FLAGS=-fsanitize=thread \
  -DAURIVA_PREBUILT_DATA="$data" "-DAURIVA_TEST_DIRS=sdl;braille" -DAURIVA_BUILD_BENCH=OFF > /dev/null
cmake --build "$build" -j "${JOBS:-4}" --target sdl_tests braille_tests auriva-say mbrola
export TSAN_OPTIONS="halt_on_error=0 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
# Kernels that randomise the address space widely break TSan's memory layout.
run=()
if command -v setarch > /dev/null && setarch "$(uname -m)" -R true 2> /dev/null; then run=(setarch "$(uname -m)" -R); fi
status=0
echo "== the SDL backend: sound (the audio thread) and messages posted from other threads"
"${run[@]}" "$build/bin/sdl_tests" || status=1
echo "== the braille display: the first try on its own thread, reconnections, keys"
"${run[@]}" "$build/bin/braille_tests" || status=1
export AURIVA_PLATFORM=sdl SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy AURIVA_HOME="$data"
home=$(mktemp -d)
export HOME=$home
text="Olá, isto é um teste: 12 casas, 3 horas."
echo "== the recorded voice on the SDL backend"
"${run[@]}" "$build/bin/auriva-say" "$text" || status=1
echo "== the built-in voice on the SDL backend"
mkdir -p "$home/win"
sed -e 's/^SAPI=.*/SAPI=S/' -e 's/^TIPOSAPI=.*/TIPOSAPI=3/' "$data/AURIVA.INI" > "$home/win/AURIVA.INI"
AURIVA_WINDIR="$home/win" "${run[@]}" "$build/bin/auriva-say" "$text" || status=1
rm -rf "$home"
exit $status
