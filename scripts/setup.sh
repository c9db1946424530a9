# Shared set-up of run.sh and test.sh: install what is missing, configure, build.
# Sourced, not run.

CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORVANE_BUILD="${CORVANE_BUILD:-$CORVANE_ROOT/build}"

# Debian packages the build, the program and the tests need.
CORVANE_PACKAGES=(
    g++ cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-serialport-dev qt6-multimedia-dev libqt6sql6-sqlite libqt6sql6-psql
    libsodium-dev libbenchmark-dev libsqlite3-dev libpq-dev libgammu-dev
    fonts-noto-cjk locales dosfstools qt6-translations-l10n xdg-utils
    postgresql xvfb libxcb1-dev openbox xdotool
)

as_root() {
    if [ "$(id -u)" -eq 0 ]; then
        "$@"
    else
        sudo "$@"
    fi
}

ensure_packages() {
    local missing=()
    local pkg
    for pkg in "${CORVANE_PACKAGES[@]}" "$@"; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    if [ "${#missing[@]}" -gt 0 ]; then
        echo "Installing: ${missing[*]}"
        as_root apt-get update
        as_root env DEBIAN_FRONTEND=noninteractive apt-get install -y --no-install-recommends "${missing[@]}"
    fi
}

# ccache hits also for a clone in another folder: paths below the checkout are
# hashed relative to it, and the working directory (only in debug info) is not.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$CORVANE_ROOT}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-true}"

# Whether the build folder must be configured: it is new, or a different
# CORVANE_WERROR is asked for. A changed CMake file needs no configure here:
# the build re-runs CMake by itself when one changed.
corvane_needs_configure() {
    local werror="${1:-}"
    [ -f "$CORVANE_BUILD/build.ninja" ] && [ -f "$CORVANE_BUILD/CMakeCache.txt" ] || return 0
    if [ -n "$werror" ] && \
        ! grep -qx "CORVANE_WERROR:BOOL=$werror" "$CORVANE_BUILD/CMakeCache.txt"; then
        return 0
    fi
    return 1
}

# configure_and_build [WERROR [TARGET]]: with WERROR set, sets CORVANE_WERROR;
# without it the build folder keeps its setting, so run.sh after test.sh does
# not rebuild everything. TARGET defaults to everything.
configure_and_build() {
    local werror="${1:-}" target="${2:-}"
    local options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    if [ -n "$werror" ]; then
        options+=(-DCORVANE_WERROR="$werror")
    fi
    if corvane_needs_configure "$werror"; then
        cmake -S "$CORVANE_ROOT" -B "$CORVANE_BUILD" -G Ninja "${options[@]}"
    fi
    if [ -n "$target" ]; then
        cmake --build "$CORVANE_BUILD" --target "$target"
    else
        cmake --build "$CORVANE_BUILD"
    fi
}
