#!/usr/bin/env bash
# Starts the program from the build tree on the example page.
#   run-example.sh [BUILD]   BUILD: the build folder, absolute or from the
#                            current folder (default: build)
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-build}" 2>/dev/null && pwd) || {
  echo "No build folder ${1:-build}: build first (make build)." >&2
  exit 1
}
if [ ! -x "$build/bin/navira" ]; then
  echo "No $build/bin/navira: build first (make build)." >&2
  exit 1
fi
cd "$top/examples"
exec "$build/bin/navira" exemplo.PAG
