#!/usr/bin/env bash
# The programs' options, with no display and no backend named: help and
# version answer in Portuguese and exit 0, an unknown option is an error
# that names it, and a page whose name begins with "-" can still be made.
#   command_line.sh BIN_FOLDER DATA_FOLDER WORK_FOLDER
set -u
bin=$1
data=$2
work=$3
failed=0
fail() { echo "FAILED: $*"; failed=1; }

rm -rf "$work"
mkdir -p "$work/home"
cd "$work" || exit 1
nodisplay() {
    env -u DISPLAY -u WAYLAND_DISPLAY -u AURIVA_PLATFORM -u AURIVA_WINDIR -u XDG_CONFIG_HOME \
        HOME="$work/home" AURIVA_HOME="$data" "$@"
}

# program and option | exit code | text on stdout (or, for errors, stderr)
cases=(
    "navira --help|0|Uso: navira"
    "navira -h|0|Opções:"
    "navira --version|0|navira 1.3"
    "navira --nada|1|opção desconhecida: --nada"
    "navira -x.PAG|1|./-x.PAG"
    "auriva-keys --help|0|Uso: auriva-keys"
    "auriva-keys -h|0|Feche a janela"
    "auriva-keys --nada|1|opção desconhecida: --nada"
    "auriva-keys extra|1|argumento não esperado: extra"
    "auriva-say --nada|1|opção desconhecida: --nada"
    "auriva-say --version|0|navira 1.3"
    "auriva-say --help|0|--config"
    "auriva-say --config|0|[TRADUTOR] VELOCIDADE=3	$(realpath "$data")/AURIVA.INI"
    "auriva-say --words 21|0|vinte e um"
    "auriva-say --phonetic casa|0|k"
    "auriva-say --units casa|0|pieces"
    "auriva-say --tts-normalize 12|0|doze"
    "auriva-say --tts-phonemes casa|0|casa"
)
for c in "${cases[@]}"; do
    IFS='|' read -r command want text <<<"$c"
    read -ra words <<<"$command"
    program=${words[0]}
    nodisplay "$bin/$program" "${words[@]:1}" >out.txt 2>err.txt
    status=$?
    [ "$status" -eq "$want" ] || fail "$command: exit $status, not $want ($(head -c 300 err.txt))"
    where=out.txt
    [ "$want" -ne 0 ] && where=err.txt
    grep -qF -- "$text" "$where" || fail "$command: no \"$text\" in $(head -c 300 $where)"
done
[ "$(nodisplay "$bin/navira" --version)" = "navira 1.3" ] || fail "navira --version says more than navira 1.3"

# --config: one line for every key, each "[SECTION] KEY=VALUE<tab>origin".
nodisplay "$bin/auriva-say" --config >config.txt
bad=$(grep -cvP '^\[[A-Z]+\] [^=\t]+=[^\t]*\t(padrão|/.+)$' config.txt)
[ "$bad" -eq 0 ] || fail "--config lines out of form: $(grep -vP '^\[[A-Z]+\] [^=\t]+=[^\t]*\t(padrão|/.+)$' config.txt | head -3)"
grep -qF "[NAVIRA] CABEÇALHO=" config.txt || fail "--config lacks CABEÇALHO"
grep -qF "[VIDEO] CANTOTELA=" config.txt || fail "--config lacks the window's keys"
mkdir -p empty
nodisplay AURIVA_WINDIR="$work/empty" AURIVA_HOME="$work/empty" "$bin/auriva-say" --config >config.txt
grep -qP '^\[NAVIRA\] LOGOTIPO=logotipo.gif\tpadrão$' config.txt || fail "a default is not shown as padrão"

# auriva-say --wav without a display, with the built-in synthesizer chosen.
mkdir -p home/.config/auriva
printf '[TRADUTOR]\nSAPI=S\n[SERVFALA]\nTIPOSAPI=3\n' >home/.config/auriva/AURIVA.INI
nodisplay "$bin/auriva-say" --wav fala.wav "Bom dia" >out.txt 2>&1 || fail "--wav without a display: $(cat out.txt)"
[ "$(head -c 4 fala.wav 2>/dev/null)" = RIFF ] || fail "--wav wrote no wave file"
# A program the user names for an extension is listed where it comes from.
printf '[auriva]\nprog.doc=abiword\n' >>home/.config/auriva/AURIVA.INI
nodisplay "$bin/auriva-say" --config >config.txt
grep -qF "[AURIVA] prog.doc=abiword	$(realpath home/.config/auriva/AURIVA.INI)" config.txt ||
    fail "--config lacks the user's PROG.DOC: $(grep AURIVA config.txt)"
grep -qF "[SERVFALA] TIPOSAPI=3	$(realpath home/.config/auriva/AURIVA.INI)" config.txt || fail "--config: TIPOSAPI"
rm -rf home/.config

# A page named "-x.PAG" as ./-x.PAG or after --: the page is written.
page='TÍTULO: Traço\r\n\r\nTexto.\r\n'
for given in ./-x.PAG "-- -x.PAG"; do
    rm -f ./-x.htm
    printf "$page" >./-x.PAG
    printf 'key Enter\nkey Enter\nkey Enter\n' >keys.txt
    read -ra args <<<"$given"
    nodisplay AURIVA_PLATFORM=headless AURIVA_KEYS=keys.txt "$bin/navira" "${args[@]}" >out.txt 2>err.txt
    status=$?
    [ "$status" -eq 0 ] || fail "navira $given: exit $status ($(cat err.txt))"
    grep -q 'Texto.' ./-x.htm 2>/dev/null || fail "navira $given wrote no -x.htm"
done
exit $failed
