#!/bin/sh
# Runs a command with $TMPDIR set to a folder of its own and fails, naming
# each, if anything is left in it afterwards (the benchmarks keep their files
# in a scratch folder under $TMPDIR, removed however they end, a failed
# check included). Exits with the command's status, or 1 when it left files.
#   bench/leaves_nothing.sh build-bench/bin/bench_editor_scale
set -u
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
run=$(mktemp -d "${TMPDIR:-/tmp}/velk-bench-run-XXXXXX") || exit 1
TMPDIR="$run" "$@"
rc=$?
left=$(find "$run" -mindepth 1 -maxdepth 1)
if [ -n "$left" ]; then
  echo "$* left in \$TMPDIR:" >&2
  du -sh "$run"/* "$run"/.[!.]* 2>/dev/null | sed "s|$run/||" >&2
  [ $rc -ne 0 ] || rc=1
fi
rm -rf "$run"
exit $rc
