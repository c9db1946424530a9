#!/usr/bin/env bash
# Builds the libFuzzer targets (clang, AddressSanitizer, UBSan) into fuzz-build/
# and runs every target for SECONDS (default 60), FUZZ_JOBS at a time (default:
# the processors, at most 4). Fails when any target finds a crash; its input is
# kept in fuzz-build/artifacts/. test.sh runs it for a few seconds so that the
# targets keep building and running.
#   ./fuzz.sh [SECONDS]
set -euo pipefail
source "$(dirname "$0")/scripts/setup.sh"

DURATION="${1:-60}"
if ! [[ "$DURATION" =~ ^[0-9]+$ ]] || [ "$DURATION" -lt 1 ]; then
    echo "usage: $0 [SECONDS]" >&2
    exit 2
fi
FUZZ_BUILD="$CORVANE_ROOT/fuzz-build"

ensure_packages clang-14 libclang-rt-14-dev
cmake -S "$CORVANE_ROOT" -B "$FUZZ_BUILD" -G Ninja \
    -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCORVANE_FUZZ=ON -DCORVANE_WERROR=ON
cmake --build "$FUZZ_BUILD" --target corvane_fuzz

mkdir -p "$FUZZ_BUILD/corpus" "$FUZZ_BUILD/artifacts" "$FUZZ_BUILD/logs"
rm -f "$FUZZ_BUILD"/artifacts/*

run_target() {
    local target="$1" name
    name="$(basename "$target")"
    mkdir -p "$FUZZ_BUILD/corpus/$name"
    if "$target" -max_total_time="$DURATION" -max_len=1400 -timeout=10 -print_final_stats=1 \
        -artifact_prefix="$FUZZ_BUILD/artifacts/$name-" "$FUZZ_BUILD/corpus/$name" \
        >"$FUZZ_BUILD/logs/$name.log" 2>&1; then
        echo "$name: clean, $(grep -o 'stat::number_of_executed_units: *[0-9]*' "$FUZZ_BUILD/logs/$name.log" | grep -o '[0-9]*$') runs"
    else
        echo "$name: FAILED, see fuzz-build/logs/$name.log"
        return 1
    fi
}

jobs_max="${FUZZ_JOBS:-$(nproc)}"
if [ -z "${FUZZ_JOBS:-}" ] && [ "$jobs_max" -gt 4 ]; then
    jobs_max=4
fi
failed=0
pids=()
for target in "$FUZZ_BUILD"/bin/fuzz_*; do
    run_target "$target" &
    pids+=("$!")
    while [ "$(jobs -rp | wc -l)" -ge "$jobs_max" ]; do
        wait -n || true
    done
done
for pid in "${pids[@]}"; do
    wait "$pid" 2>/dev/null || failed=1
done
if [ -n "$(ls -A "$FUZZ_BUILD/artifacts")" ]; then
    failed=1
fi
if [ "$failed" -ne 0 ]; then
    echo "fuzzing found problems" >&2
    exit 1
fi
echo "all fuzz targets ran clean for ${DURATION}s each"
