#!/bin/bash
# The real SDL backend under Xvfb: a program opens its window, keys typed
# with xdotool reach it, and a screenshot shows its text in the configured
# colours. Usage: sdl_window.sh probe|keys PROGRAM OUTDIR
# Without Xvfb, xdotool, ImageMagick or the program it ends with 77, which ctest
# counts as a skip.
set -u
mode=$1 program=$2 out=$3

skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }

for tool in Xvfb xdotool convert compare; do
    command -v "$tool" >/dev/null || skip "$tool is not installed (Debian: xvfb, xdotool, imagemagick)"
done
[ -x "$program" ] || skip "$program is not built"
program=$(realpath "$program")
mkdir -p "$out" && out=$(realpath "$out")

rm -rf "$out"
mkdir -p "$out/windir"
cd "$out" || fail "no folder $out"

xvfb_pid= app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
shoot() {
    if command -v import >/dev/null; then
        import -window root "$1"
    else
        xwd -root -silent | convert xwd:- "$1"
    fi
}

# Xvfb picks a free display and writes its number to the file.
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt >xvfb.log 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s display.txt ] && break
    sleep 0.1
done
[ -s display.txt ] || fail "Xvfb did not start: $(cat xvfb.log)"
export DISPLAY=:$(head -n1 display.txt)
# Every key typed must be on the keyboard map: for a missing one xdotool maps
# a spare key for a moment, and a busy program can read the event after the
# map is put back. So the layout has a dead acute, and Right Alt stays Alt_R.
command -v setxkbmap >/dev/null || skip "setxkbmap is not installed (Debian: x11-xkb-utils)"
setxkbmap -layout us -variant intl -option lv3:ralt_alt || fail "the us intl keyboard layout is missing"

printf '[VIDEO]\r\nCORFUNDO=1\r\nCORLETRA=14\r\n' > windir/AURIVA.INI
AURIVA_PLATFORM=sdl SDL_AUDIODRIVER=dummy AURIVA_WINDIR="$out/windir" AURIVA_SCREEN="$out/screen.txt" \
    "$program" >stdout.txt 2>stderr.txt &
app_pid=$!

window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
[ -n "$window" ] || fail "no window appeared; stderr: $(cat stderr.txt)"
xdotool windowfocus --sync "$window"
sleep 0.5
xdotool key --delay 100 a F1 ctrl+F1 shift+Insert
xdotool key --delay 100 dead_acute a
# Right Alt is AltGr: Ctrl+Alt+Q, then the braille mode on (with its tones),
# a chord of dots 1 and 2, and the braille mode off again.
xdotool key --delay 100 Alt_R+q Alt_R+F11
sleep 2  # the two tones of the braille mode take 400 ms
xdotool keydown f keydown d
xdotool keyup f keyup d
xdotool key Alt_R+F12
sleep 1
shoot screenshot.png
# The right button held down magnifies what is under the mouse.
xdotool mousemove --window "$window" 40 60 mousedown 3
for _ in $(seq 20); do
    sleep 0.25
    shoot magnified.png
    [ "$mode" = keys ] || break
    changed=$(compare -metric AE screenshot.png magnified.png null: 2>&1)
    [ "${changed%%.*}" -gt 1000 ] 2>/dev/null && break
done
xdotool mouseup 3
sleep 0.3
xdotool key alt+F4
for _ in $(seq 100); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$app_pid" 2>/dev/null && fail "the program did not end when its window was closed"
app_pid=

# The keys, in order.
expect_in_order() {
    local file=$1; shift
    local rest
    rest=$(cat "$file")
    for line in "$@"; do
        local after
        after=$(printf '%s\n' "$rest" | sed -n "/^$line\$/,\$p" | tail -n +2)
        printf '%s\n' "$rest" | grep -qx "$line" || fail "'$line' missing from $file: $(cat "$file")"
        rest=$after
    done
}
if [ "$mode" = probe ]; then
    expect_in_order stdout.txt "KEYDOWN 41" "CHAR 97" "KEYDOWN 70" "KEYDOWN 11 C" "KEYDOWN 70 C" \
        "KEYDOWN 10 S" "KEYDOWN 2D S" "CHAR 225" "KEYDOWN 51 CA" "KEYDOWN 7A CA" \
        "KEYDOWN 46" "KEYDOWN 44" "KEYUP 46" "KEYUP 44" "KEYDOWN 7B CA" "SYSKEYDOWN 73 A" "CLOSE"
    grep -qx "CHAR 113" stdout.txt && fail "AltGr+Q typed a q"
else
    [ -s screen.txt ] || fail "no screen dump"
    expect_in_order screen.txt "97" "0 59" "0 94" "0 254" "225" "0 16" "98"
    grep -qx "113" screen.txt && fail "AltGr+Q typed a q"
fi

# Blue background and yellow text, as the settings ask.
colours=$(convert screenshot.png -format %c histogram:info:-)
grep -q '#0000FF' <<<"$colours" || fail "no blue (0,0,255) in the screenshot"
grep -q '#FFFF00' <<<"$colours" || fail "no yellow (255,255,0) in the screenshot"
# The console's magnified picture shows the same colours, and not the same picture.
if [ "$mode" = keys ]; then
    colours=$(convert magnified.png -format %c histogram:info:-)
    grep -q '#FFFF00' <<<"$colours" || fail "no yellow text in the magnified screenshot"
    changed=$(compare -metric AE screenshot.png magnified.png null: 2>&1)
    [ "${changed%%.*}" -gt 1000 ] 2>/dev/null || fail "the right button did not magnify ($changed pixels changed)"
fi
echo "PASS: screenshots in $out/screenshot.png and $out/magnified.png"
