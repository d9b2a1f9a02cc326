#!/usr/bin/env bash
# The folders of src/ are layers: each may include and link only the layers
# below it. Prints every include or link that points up or sideways and the
# folder graph; exits 1 if there is any.
set -u
top=${1:-$(cd "$(dirname "$0")/.." && pwd)}
cd "$top" || exit 2
# Bottom to top.
layers=(platform console sound speech synth tts recvoice speaking pagegen)
declare -A rank
for i in "${!layers[@]}"; do rank[${layers[$i]}]=$i; done

bad=0
declare -A edges
while IFS= read -r file; do
    from=${file#src/}; from=${from%%/*}
    if [ -z "${rank[$from]+x}" ]; then
        echo "unknown layer: $file (add src/$from to scripts/check-layers.sh)"; bad=1; continue
    fi
    while IFS= read -r inc; do
        to=${inc%%/*}
        [ -n "${rank[$to]+x}" ] || continue
        [ "$to" = "$from" ] && continue
        edges["$from -> $to"]=1
        if [ "${rank[$to]}" -ge "${rank[$from]}" ]; then
            echo "upward include: $file includes $inc"; bad=1
        fi
    done < <(sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([^"]*\)".*/\1/p' "$file")
done < <(find src -name '*.cpp' -o -name '*.hpp' -o -name '*.h' | sort)

# The synthesizer library uses nothing of src/.
while IFS= read -r hit; do echo "mbrola/ uses src/: $hit"; bad=1; done \
    < <(grep -rnE '#[[:space:]]*include[[:space:]]*"('"$(IFS='|'; echo "${layers[*]}")"')/' mbrola 2>/dev/null)

# Each layer's library links only layers below it.
for cm in src/*/CMakeLists.txt; do
    from=$(basename "$(dirname "$cm")")
    for dep in $(sed -n 's/^auriva_subsystem([a-z]*\(.*\))/\1/p' "$cm"); do
        [ -n "${rank[$dep]+x}" ] || continue
        if [ "${rank[$dep]}" -ge "${rank[$from]}" ]; then echo "upward link: $from links $dep"; bad=1; fi
    done
done

echo "folder includes (from -> to):"
for e in "${!edges[@]}"; do echo "  $e"; done | sort
[ $bad -eq 0 ] && echo "no include or link points upward" || echo "LAYERING BROKEN"
exit $bad
