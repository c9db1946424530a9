# What the tests need besides the build: a decimal-comma locale and a throw-away
# PostgreSQL cluster on loopback. Sourced by test.sh.

# A locale whose decimal separator is a comma, compiled into the build folder
# (LOCPATH) so that no system locale needs to be generated.
prepare_test_locale() {
    local dir="$CORVANE_BUILD/locale"
    if [ ! -d "$dir/de_DE.UTF-8" ]; then
        mkdir -p "$dir"
        localedef -i de_DE -f UTF-8 "$dir/de_DE.UTF-8" 2>/dev/null || \
            localedef -i de_DE -f UTF-8 "$dir/de_DE.UTF-8" || true
    fi
}

CORVANE_PG_DIR=""
CORVANE_PG_BIN=""

run_as_postgres() {
    if [ "$(id -u)" -eq 0 ]; then
        runuser -u postgres -- "$@"
    elif [ "$(id -un)" = postgres ]; then
        "$@"
    else
        sudo -u postgres "$@"
    fi
}

# A loopback port that nothing listens on.
free_port() {
    local port
    for _ in $(seq 1 50); do
        port=$(( 20000 + RANDOM % 30000 ))
        if ! (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null; then
            echo "$port"
            return 0
        fi
    done
    echo 55432
}

start_test_postgres() {
    CORVANE_PG_BIN="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)"
    if [ -z "$CORVANE_PG_BIN" ]; then
        echo "PostgreSQL server binaries not found; database tests against PostgreSQL will fail" >&2
        return 0
    fi
    CORVANE_PG_DIR="$(mktemp -d /tmp/corvane-pg.XXXXXX)"
    chmod 755 "$CORVANE_PG_DIR"
    as_root chown postgres "$CORVANE_PG_DIR"
    local port
    port="$(free_port)"
    run_as_postgres "$CORVANE_PG_BIN/initdb" -D "$CORVANE_PG_DIR/data" -U postgres \
        --auth=trust -E UTF8 --locale=C.UTF-8 >/dev/null
    run_as_postgres "$CORVANE_PG_BIN/pg_ctl" -D "$CORVANE_PG_DIR/data" -w -t 60 \
        -l "$CORVANE_PG_DIR/server.log" \
        -o "-c listen_addresses=127.0.0.1 -p $port -k $CORVANE_PG_DIR -c fsync=off" start >/dev/null
    export CORVANE_TEST_PG="host=127.0.0.1 port=$port user=postgres"
    echo "Test PostgreSQL on 127.0.0.1:$port"
}

stop_test_postgres() {
    if [ -n "$CORVANE_PG_DIR" ] && [ -d "$CORVANE_PG_DIR/data" ]; then
        run_as_postgres "$CORVANE_PG_BIN/pg_ctl" -D "$CORVANE_PG_DIR/data" -m fast stop >/dev/null 2>&1 || true
        as_root rm -rf "$CORVANE_PG_DIR"
    fi
}
