#!/usr/bin/env bash
# Installs what is missing, builds, and starts Corvane on its embedded SQLite
# databases. Without a display it runs on a virtual X server.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

ensure_packages xvfb xauth
configure_and_build

program="$CORVANE_BUILD/bin/corvane"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$program" "$@"
fi
exec "$program" "$@"
