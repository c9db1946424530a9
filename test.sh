#!/usr/bin/env bash
# Installs what is missing, builds, starts what the tests need (a throw-away
# PostgreSQL cluster on loopback) and runs every test.
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"
source "$CORVANE_ROOT/scripts/testenv.sh"

ensure_packages
configure_and_build ON
prepare_test_locale
start_test_postgres
trap stop_test_postgres EXIT

cd "$CORVANE_BUILD"
# Every test class is a test of its own; they share no fixed port, folder or
# database, so they run side by side.
ctest --output-on-failure -j"$(nproc)" "$@"

# The fuzz targets are built and each run for a few seconds so that they keep
# building and keep running clean; not when only some tests were asked for.
if [ "$#" -eq 0 ]; then
    "$CORVANE_ROOT/fuzz.sh" "${CORVANE_FUZZ_SECONDS:-5}"
fi
