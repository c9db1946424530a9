# Shared set-up of run.sh and test.sh: install what is missing, configure, build.
# Sourced, not run.

CORVANE_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
CORVANE_BUILD="${CORVANE_BUILD:-$CORVANE_ROOT/build}"

# Debian packages the build, the program and the tests need.
CORVANE_PACKAGES=(
    g++ cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-serialport-dev qt6-multimedia-dev libqt6sql6-sqlite libqt6sql6-psql
    libsodium-dev libbenchmark-dev libsqlite3-dev libgammu-dev
    fonts-noto-cjk locales dosfstools qt6-translations-l10n
    postgresql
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

# With an argument, sets CORVANE_WERROR; without one the build folder keeps its
# setting, so run.sh after test.sh does not rebuild everything.
configure_and_build() {
    local options=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
    if [ -n "${1:-}" ]; then
        options+=(-DCORVANE_WERROR="$1")
    fi
    cmake -S "$CORVANE_ROOT" -B "$CORVANE_BUILD" -G Ninja "${options[@]}"
    cmake --build "$CORVANE_BUILD"
}
