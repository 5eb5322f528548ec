#!/bin/sh
# Runs a Qt benchmark (bench_editor_scale, by default) with Qt's accessibility
# bridge on: its own Xvfb, a private session bus, and the accessibility bus
# started on it by at-spi-bus-launcher (from at-spi2-core) before the program
# starts; Qt's bridge connects to that bus and comes on.
#   bench/editor_with_accessibility.sh build-bench/bin/bench_editor_scale
set -eu
[ $# -ge 1 ] || { echo "usage: $0 BENCHMARK [ARGS...]" >&2; exit 2; }
launcher=
for f in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$f" ] && launcher=$f && break
done
[ -n "$launcher" ] || { echo "at-spi-bus-launcher not found (install at-spi2-core)" >&2; exit 1; }
# Inside the session: the launcher registers the accessibility bus (org.a11y.Bus)
# on the session bus; the benchmark starts once the name is there.
exec "$(dirname "$0")/with_xvfb.sh" env QT_QPA_PLATFORM=xcb QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
  VELK_A11Y_LAUNCHER="$launcher" dbus-run-session -- sh -c '
  "$VELK_A11Y_LAUNCHER" --launch-immediately &
  launcher=$!
  i=0
  until dbus-send --session --print-reply --dest=org.freedesktop.DBus / org.freedesktop.DBus.NameHasOwner \
        string:org.a11y.Bus 2>/dev/null | grep -q true; do
    i=$((i + 1)); [ $i -lt 50 ] || { echo "the accessibility bus did not start" >&2; exit 1; }
    sleep 0.1
  done
  "$@"; rc=$?
  kill $launcher 2>/dev/null
  exit $rc' sh "$@"
