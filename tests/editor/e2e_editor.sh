#!/bin/bash
# The line editor on the real SDL backend under Xvfb: accented letters typed
# on an ABNT2 layout (ç on its own key, ~ and ´ dead keys composed by the
# input method) and the editing keys reach readKeyCode as on Windows.
# Usage: e2e_editor.sh PROBE DATADIR OUTDIR. Without Xvfb or xdotool it ends
# with 77, which ctest counts as a skip.
set -u
probe=$1 data=$2 out=$3
skip() { echo "SKIP: $*"; exit 77; }
fail() { echo "FAIL: $*"; exit 1; }
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$probe" ] || skip "$probe is not built"
probe=$(realpath "$probe")
rm -rf "$out" && mkdir -p "$out" && out=$(realpath "$out") && cd "$out" || fail "no folder $out"

xvfb_pid= app_pid=
cleanup() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
}
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>display.txt >xvfb.log 2>&1 &
xvfb_pid=$!
for _ in $(seq 100); do [ -s display.txt ] && break; sleep 0.1; done
[ -s display.txt ] || fail "Xvfb did not start"
export DISPLAY=:$(head -n1 display.txt)

# An ABNT2 keyboard: ç has its own key, ~ and ´ are dead keys that the input
# method composes with the next letter.
command -v setxkbmap >/dev/null || skip "setxkbmap is not installed"
setxkbmap -layout br || fail "the br keyboard layout is missing"
LANG=C.UTF-8 LC_ALL=C.UTF-8 AURIVA_HOME="$data" AURIVA_PLATFORM=sdl SDL_AUDIODRIVER=dummy "$probe" "$out/answer.txt" >stdout.txt 2>stderr.txt &
app_pid=$!
window=$(timeout 20 xdotool search --sync --onlyvisible --pid "$app_pid" 2>/dev/null | head -n1)
[ -n "$window" ] || fail "no window appeared; stderr: $(cat stderr.txt)"
xdotool windowfocus --sync "$window"
sleep 0.5
# "ação é fácil", then: Home, Ctrl+Right (to "é"), Delete (the é goes),
# Backspace (the blank before it goes), Enter.
xdotool key --delay 80 a ccedilla dead_tilde a o space dead_acute e space f dead_acute a c i l
xdotool key --delay 150 Home ctrl+Right Delete BackSpace Return
for _ in $(seq 200); do kill -0 "$app_pid" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app_pid" 2>/dev/null && fail "the editor did not return"
app_pid=
answer=$(cat answer.txt 2>/dev/null)
[ "$answer" = "ação fácil" ] || fail "the editor returned '$answer'"
echo "PASS: the editor returned '$answer'"
