#!/usr/bin/env bash
# run-example.sh with a build folder given as an absolute path and as a path
# from the current folder: each time the build's navira must start in the
# examples folder on the example page. A stand-in navira records how it ran.
#   test-run-example.sh WORKDIR
set -u
work=$1
top=$(cd "$(dirname "$0")/.." && pwd)
rm -rf "$work" && mkdir -p "$work/fake-build/bin" || exit 1
work=$(cd "$work" && pwd)
log=$work/ran.txt
cat >"$work/fake-build/bin/navira" <<STUB
#!/bin/sh
echo "\$(pwd) \$*" >"$log"
STUB
chmod +x "$work/fake-build/bin/navira"
status=0
check() {  # BUILD-ARGUMENT, run from $work
  rm -f "$log"
  (cd "$work" && "$top/scripts/run-example.sh" "$1") || { echo "FAIL: run-example.sh $1 failed" >&2; status=1; return; }
  local want="$top/examples exemplo.PAG"
  if [ "$(cat "$log" 2>/dev/null)" != "$want" ]; then
    echo "FAIL: run-example.sh $1 ran '$(cat "$log" 2>/dev/null)', not '$want'" >&2
    status=1
  fi
}
check "$work/fake-build"
check fake-build
# A folder without the program is reported, not run.
if (cd "$work" && "$top/scripts/run-example.sh" no-such-build 2>/dev/null); then
  echo "FAIL: run-example.sh no-such-build succeeded" >&2
  status=1
fi
exit $status
