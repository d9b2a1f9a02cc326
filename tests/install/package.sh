#!/usr/bin/env bash
# Makes the Debian package as `make package` does, unpacks it into a folder
# and runs the programs from there, finding their data, their library and a
# user's two-line settings file as an installed copy would.
#   package.sh BUILD_FOLDER WORK_FOLDER
set -u
build=$1
work=$(realpath -m "$2")
fail() { echo "FAILED: $*"; exit 1; }

rm -rf "$work"
mkdir -p "$work/out" "$work/root" "$work/home/.config/auriva" "$work/page"

cpack --config "$build/CPackConfig.cmake" -G DEB -B "$work/out" >"$work/cpack.txt" 2>&1 ||
    { cat "$work/cpack.txt"; fail "cpack"; }
arch=$(dpkg --print-architecture)
deb="$work/out/navira_1.3_$arch.deb"
[ -f "$deb" ] || fail "no $deb (made: $(ls "$work/out"))"

control=$(dpkg-deb -f "$deb" Package Version Depends)
grep -q '^Package: navira$' <<<"$control" || fail "package name: $control"
grep -q '^Version: 1.3$' <<<"$control" || fail "version: $control"
for lib in libsdl2-2.0-0 libsdl2-ttf-2.0-0 libfontconfig1 libc6 libespeak-ng1 libspeechd2 libbrlapi0.8; do
    grep -q "$lib" <<<"$control" || fail "Depends lacks $lib: $control"
done

dpkg-deb -x "$deb" "$work/root" || fail "dpkg-deb -x"
usr="$work/root/usr"
for f in bin/navira bin/auriva-say bin/auriva-keys share/auriva/AURIVA.INI share/auriva/modelo.mdl \
         share/applications/navira.desktop share/icons/hicolor/scalable/apps/navira.svg \
         share/doc/navira/LEIAME.md share/doc/navira/README.md share/doc/navira/examples/exemplo.PAG; do
    [ -e "$usr/$f" ] || fail "the package has no /usr/$f"
done
for lang in man1 pt_BR/man1; do
    for page in navira auriva-say auriva-keys; do
        man="$usr/share/man/$lang/$page.1.gz"
        [ -f "$man" ] || fail "no manual page /usr/share/man/$lang/$page.1.gz"
        zcat "$man" | grep -q '^\.SH' || fail "$man is not a manual page"
    done
done
# The synthesizer library is private, known by its versioned soname.
lib=$(ls "$usr"/lib/navira/libmbrola.so.1 2>/dev/null) || fail "no /usr/lib/navira/libmbrola.so.1"
objdump -p "$lib" | grep -q 'SONAME *libmbrola.so.1$' || fail "the library's soname: $(objdump -p "$lib" | grep SONAME)"
if find "$usr/lib" -maxdepth 1 -name '*.so*' | grep -q .; then fail "a library on the system's path"; fi
desktop-file-validate "$usr/share/applications/navira.desktop" || fail "the desktop entry does not validate"
grep -q '^Categories=Utility;Accessibility;$' "$usr/share/applications/navira.desktop" || fail "desktop categories"

# The unpacked programs, with no hint of where anything is.
run() {
    env -u AURIVA_HOME -u AURIVA_WINDIR -u XDG_CONFIG_HOME -u AURIVA_REGISTRY -u DISPLAY -u WAYLAND_DISPLAY \
        HOME="$work/home" AURIVA_PLATFORM=headless "$@"
}
cp "$usr/share/doc/navira/examples/exemplo.PAG" "$work/page/"
printf 'key Enter\nkey Enter\nkey Enter\n' >"$work/page/keys.txt"
(cd "$work/page" && run AURIVA_KEYS=keys.txt AURIVA_SOUNDLOG=sound.txt "$usr/bin/navira" exemplo.PAG \
    >stdout.txt 2>stderr.txt)
status=$?
[ "$status" -eq 0 ] || fail "navira ended with $status: $(cat "$work/page/stderr.txt")"
grep -q '</html>' "$work/page/exemplo.htm" 2>/dev/null || fail "navira wrote no whole page"
grep -qi '<title>' "$work/page/exemplo.htm" || fail "the page has no title from the installed template"
[ -s "$work/page/sound.txt" ] || fail "navira played nothing from the installed recordings"

# A user's file holds two lines that choose the built-in synthesizer; all the
# rest comes from the installed settings. --wav goes through the library.
printf '[TRADUTOR]\nSAPI=S\n[SERVFALA]\nTIPOSAPI=3\n' >"$work/home/.config/auriva/auriva.ini"
run "$usr/bin/auriva-say" --wav "$work/fala.wav" "Bom dia." >"$work/say.txt" 2>&1 ||
    fail "auriva-say --wav: $(cat "$work/say.txt")"
[ "$(head -c 4 "$work/fala.wav")" = RIFF ] && [ "$(stat -c %s "$work/fala.wav")" -gt 10000 ] ||
    fail "auriva-say --wav wrote no speech"
run AURIVA_SOUNDLOG="$work/saylog.txt" "$usr/bin/auriva-say" "Bom dia." >"$work/say.txt" 2>&1 ||
    fail "auriva-say: $(cat "$work/say.txt")"
[ -s "$work/saylog.txt" ] || fail "auriva-say played nothing"
config=$(run "$usr/bin/auriva-say" --config) || fail "auriva-say --config"
grep -qF "[TRADUTOR] SAPI=S	$work/home/.config/auriva/auriva.ini" <<<"$config" || fail "SAPI's origin: $config"
grep -qF "[TRADUTOR] VELOCIDADE=3	$work/root/usr/share/auriva/AURIVA.INI" <<<"$config" ||
    fail "VELOCIDADE's origin: $(grep VELOCIDADE <<<"$config")"
echo "ok: $(basename "$deb"), $(stat -c %s "$deb") bytes"
