#!/usr/bin/env bash
# Installs what is missing, builds, and starts Corvane on its embedded SQLite
# databases. Without a display it runs on a virtual X server and says so.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

ensure_packages xvfb xauth
# Only what it runs: the program, its plug-ins, libsms and the companion
# programs; test.sh builds the tests and benchmarks.
configure_and_build "" corvane_programs

program="$CORVANE_BUILD/bin/corvane"
if [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; then
    exec "$program" "$@"
fi

# A free display number of our own, so that it can be named below.
n=99
while [ -e "/tmp/.X11-unix/X$n" ] || [ -e "/tmp/.X$n-lock" ]; do n=$((n + 1)); done
Xvfb ":$n" -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
trap 'kill "$xvfb_pid" 2>/dev/null || true' EXIT
for _ in $(seq 100); do
    [ -e "/tmp/.X11-unix/X$n" ] && break
    sleep 0.1
done
export DISPLAY=":$n"

"$program" "$@" &
pid=$!
# Ctrl+C and SIGTERM reach Corvane, which closes its channels and databases in order.
trap 'kill -TERM "$pid" 2>/dev/null || true' INT TERM
cat <<MSG
Corvane runs on a virtual display ($DISPLAY, 1280x800): no window appears on this screen.
  Screenshot: DISPLAY=$DISPLAY import -window root corvane.png   (ImageMagick, Debian package imagemagick)
  Stop:       Ctrl+C here, or kill $pid
MSG
status=0
wait "$pid" || status=$?
while kill -0 "$pid" 2>/dev/null; do
    status=0
    wait "$pid" || status=$?
done
exit "$status"
