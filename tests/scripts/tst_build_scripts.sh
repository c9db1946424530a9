#!/usr/bin/env bash
# run.sh builds only what it runs and configures only a new build folder:
#   tst_build_scripts.sh SOURCE_DIR BUILD_DIR
set -uo pipefail
src="$1"
build="$2"
failures=0
passes=0
check() {
    local what="$1"
    shift
    if "$@"; then
        passes=$((passes + 1))
    else
        echo "FAIL: $what"
        failures=$((failures + 1))
    fi
}

not() { ! "$@"; }

commands="$(ninja -C "$build" -t commands corvane_programs)"
check "the program is among what run.sh builds" grep -q -- '-o bin/corvane ' <<<"$commands"
check "libsms is among what run.sh builds" grep -q -- 'libsms.so' <<<"$commands"
check "a companion program is among what run.sh builds" grep -q -- '-o bin/lintvale ' <<<"$commands"
for unwanted in 'bin/tst_' 'bin/corvane_bench' 'fuzz_'; do
    check "run.sh builds no $unwanted" not grep -q -- "$unwanted" <<<"$commands"
done

werror="$(sed -n 's/^CORVANE_WERROR:BOOL=//p' "$build/CMakeCache.txt")"
other=ON
[ "$werror" = ON ] && other=OFF
# shellcheck source=/dev/null
source "$src/scripts/setup.sh"
CORVANE_BUILD="$build"
check "a configured folder is not configured again" not corvane_needs_configure
check "nor when its CORVANE_WERROR is asked for again" not corvane_needs_configure "$werror"
check "another CORVANE_WERROR configures" corvane_needs_configure "$other"
empty="$(mktemp -d)"
CORVANE_BUILD="$empty"
check "a new folder is configured" corvane_needs_configure
rmdir "$empty"

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
