#!/usr/bin/env bash
# Runs a command that must fail cleanly: a non-zero exit that is not a crash,
# with a message on stderr that matches PATTERN (grep -E).
#   expect-failure.sh [--mkdir DIR]... PATTERN COMMAND [ARGS...]
# --mkdir DIR first makes DIR an empty folder, e.g. to stand where the command
# has to write a file.
set -u
dirs=()
while [ "${1:-}" = --mkdir ]; do
  dirs+=("$2")
  shift 2
done
pattern=$1
shift
for d in "${dirs[@]}"; do
  rm -rf "$d" && mkdir -p "$d" || exit 1
done
err=$(mktemp)
trap 'rm -f "$err"' EXIT
"$@" >/dev/null 2>"$err"
rc=$?
cat "$err" >&2
if [ "$rc" -eq 0 ]; then
  echo "expect-failure: the command succeeded" >&2
  exit 1
elif [ "$rc" -ge 128 ]; then
  echo "expect-failure: the command crashed (exit $rc)" >&2
  exit 1
elif ! grep -Eq -- "$pattern" "$err"; then
  echo "expect-failure: no message matching '$pattern'" >&2
  exit 1
fi
