#!/bin/sh
# Runs a command on an Xvfb of its own (a free display the server picks
# itself), with DISPLAY set, and ends the server afterwards.
#   bench/with_xvfb.sh COMMAND [ARGS...]
set -eu
[ $# -ge 1 ] || { echo "usage: $0 COMMAND [ARGS...]" >&2; exit 2; }
fifo=$(mktemp -u "${TMPDIR:-/tmp}/velk-xvfb-XXXXXX")
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" 2>/dev/null &
xvfb=$!
# The server's socket and lock go as it ends: waited for.
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$fifo"' EXIT INT TERM
read -r display <"$fifo" || true
[ -n "$display" ] || { echo "Xvfb did not start" >&2; exit 1; }
DISPLAY=":$display" "$@"
