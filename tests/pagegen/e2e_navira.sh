#!/usr/bin/env bash
# One run of navira in a real X server (Xvfb) with the SDL backend and SDL's
# dummy audio: the answers are typed with xdotool, the page must come out
# right, and a screenshot of the window is taken after the header read-back
# (the program is held still for it).
#   e2e_navira.sh NAVIRA_BINARY DATA_FOLDER WORK_FOLDER
# Without Xvfb, xdotool or ImageMagick it ends with 77, which ctest counts as a skip.
set -u
navira=$1
data=$2
work=$3

skip() { echo "SKIPPED: $*"; exit 77; }
fail() { echo "FAILED: $*"; [ -s "$work/stderr.txt" ] && sed 's/^/  navira: /' "$work/stderr.txt"; exit 1; }

for tool in Xvfb xdotool import; do
    command -v "$tool" >/dev/null || skip "$tool is not installed"
done
[ -x "$navira" ] || fail "no program at $navira"
ls "$data"/som/difones/*.IND >/dev/null 2>&1 || skip "the data folder has no recorded voice yet"

rm -rf "$work"
mkdir -p "$work/home"
cd "$work" || fail "cannot enter $work"

printf '%s\r\n' \
    'TÍTULO: Página de teste' \
    'CABEÇALHO: Teste no Xvfb' \
    'AUTOR: Ana' \
    'EMAIL: ana@exemplo.br' \
    '' \
    '*Primeiro tópico' \
    'Um parágrafo.' \
    '.Um item' > casa.PAG

# A display of our own; another run may take the same number at the same
# moment, so a server that does not come up makes us try the next one.
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; wait 2>/dev/null; }
trap cleanup EXIT
pids=()
display=""
for n in $(seq 140 170); do
    [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ] && continue
    Xvfb ":$n" -screen 0 1024x768x24 -nolisten tcp >"$work/xvfb.txt" 2>&1 &
    xvfb=$!
    for _ in $(seq 50); do
        kill -0 "$xvfb" 2>/dev/null || break
        DISPLAY=":$n" xdotool getmouselocation >/dev/null 2>&1 && { display=":$n"; break; }
        sleep 0.1
    done
    if [ -n "$display" ]; then pids+=("$xvfb"); break; fi
    kill "$xvfb" 2>/dev/null
    wait "$xvfb" 2>/dev/null
done
[ -n "$display" ] || fail "Xvfb did not start"
export DISPLAY=$display

# The installed settings (HOME has none of its own), real window, silent sound.
env -u AURIVA_WINDIR AURIVA_PLATFORM=sdl SDL_AUDIODRIVER=dummy AURIVA_HOME="$data" HOME="$work/home" \
    "$navira" casa.PAG >"$work/stdout.txt" 2>"$work/stderr.txt" &
app=$!
pids+=("$app")

window=""
for _ in $(seq 200); do
    window=$(xdotool search --name '^NAVIRA$' 2>/dev/null | head -1)
    [ -n "$window" ] && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.1
done
[ -n "$window" ] || fail "the NAVIRA window did not appear"
xdotool windowfocus --sync "$window" 2>/dev/null || xdotool windowfocus "$window"

# The HTML name: empty, so the assumed one; then Enter for the default template.
xdotool key Return
# The page is made beside its name and takes the name only when complete.
made() { compgen -G '.casa.htm.??????' >/dev/null; }
for _ in $(seq 300); do made && break; sleep 0.1; done
made || fail "the page was not created after the HTML question"
xdotool key Return

# The page is complete once the body is converted, which follows the
# read-back; hold the program there for the picture.
for _ in $(seq 600); do
    grep -q '</html>' casa.htm 2>/dev/null && break
    kill -0 "$app" 2>/dev/null || break
    sleep 0.05
done
if kill -0 "$app" 2>/dev/null; then
    kill -STOP "$app"
    import -window root "$work/navira-readback.png" || fail "no screenshot"
    kill -CONT "$app"
fi

for _ in $(seq 600); do kill -0 "$app" 2>/dev/null || break; sleep 0.1; done
kill -0 "$app" 2>/dev/null && fail "navira did not end"
wait "$app"
status=$?
[ "$status" -eq 0 ] || fail "navira ended with code $status"

# The same page from the headless backend, byte for byte.
mkdir -p "$work/headless"
cp casa.PAG "$work/headless/"
printf 'key Enter\nkey Enter\n' > "$work/headless/keys.txt"
(cd "$work/headless" && env -u AURIVA_WINDIR AURIVA_PLATFORM=headless AURIVA_KEYS=keys.txt \
    AURIVA_HOME="$data" HOME="$work/home" "$navira" casa.PAG >/dev/null 2>&1) ||
    fail "the headless run failed"
cmp -s casa.htm "$work/headless/casa.htm" || fail "the SDL and headless runs wrote different pages"

grep -q '<title>Página de teste</title>' casa.htm || fail "the page lacks its title"
grep -q '<h2>Primeiro tópico</h2>' casa.htm || fail "the page lacks its topic"
grep -q '^<li>Um item' casa.htm || fail "the page lacks its list item"
[ "$(grep -c $'\r$' casa.htm)" -eq "$(wc -l < casa.htm)" ] || fail "a line of the page does not end with CR LF"
[ -s "$work/navira-readback.png" ] || fail "the program ended before the screenshot"
echo "page: $work/casa.htm"
echo "screenshot: $work/navira-readback.png"
