#!/usr/bin/env bash
# Starts the program from the build tree on the example page (or, while the
# page generator is not built, the keyboard diagnostic tool).
set -euo pipefail
build=${1:-build}
top=$(cd "$(dirname "$0")/.." && pwd)
if [ -x "$build/bin/navira" ]; then
  cd "$top/examples"
  exec "$top/$build/bin/navira" exemplo.PAG
elif [ -x "$build/bin/auriva-keys" ]; then
  exec "$build/bin/auriva-keys"
else
  echo "Nothing to run yet: the build made neither navira nor auriva-keys." >&2
  exit 1
fi
