#!/usr/bin/env bash
# Starts and stops the private PostgreSQL server of the production-log tests: a cluster in a
# temporary folder, reached only through a Unix socket in that folder, run as an unprivileged user
# when the tests run as root (the server refuses root).
# usage: pg_server.sh start STATE_DIR | pg_server.sh stop STATE_DIR
# start writes STATE_DIR/conninfo (the base connection string), or STATE_DIR/unavailable when
# the server programs are not installed.
set -euo pipefail
action=$1
state=$2
mkdir -p "$state"

as_owner() {
    if [ "$(id -u)" = 0 ]; then
        runuser -u nobody -- "$@"
    else
        "$@"
    fi
}

case "$action" in
start)
    rm -f "$state/conninfo" "$state/unavailable" "$state/cluster"
    bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1 || true)
    if [ -z "$bin" ] || [ ! -x "$bin/initdb" ] || [ ! -x "$bin/pg_ctl" ]; then
        echo "PostgreSQL server programs not found under /usr/lib/postgresql/*/bin" \
            >"$state/unavailable"
        cat "$state/unavailable"
        exit 0
    fi
    cluster=$(mktemp -d /tmp/qv-logbook-pg.XXXXXX)
    echo "$cluster" >"$state/cluster"
    echo "$bin" >"$state/bin"
    chmod 755 "$cluster"
    if [ "$(id -u)" = 0 ]; then
        chown nobody "$cluster"
    fi
    as_owner "$bin/initdb" -D "$cluster/data" -U qvtest --auth=trust -E UTF8 --no-sync \
        >"$cluster/initdb.log" 2>&1 || {
        cat "$cluster/initdb.log"
        exit 1
    }
    # No TCP at all; the socket lives in the cluster's own folder, so any port number is free.
    as_owner "$bin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 30 \
        -o "-c listen_addresses='' -c unix_socket_directories='$cluster' -p 5432 -c fsync=off" \
        start >/dev/null || {
        cat "$cluster/server.log"
        exit 1
    }
    echo "postgresql://qvtest@/postgres?host=$cluster&port=5432" >"$state/conninfo"
    echo "PostgreSQL $(basename "$(dirname "$bin")") started in $cluster"
    ;;
stop)
    [ -f "$state/cluster" ] || exit 0
    cluster=$(cat "$state/cluster")
    bin=$(cat "$state/bin")
    if [ -f "$cluster/data/postmaster.pid" ]; then
        if ! as_owner "$bin/pg_ctl" -D "$cluster/data" -m fast -w -t 20 stop >/dev/null; then
            pid=$(head -n 1 "$cluster/data/postmaster.pid")
            kill -KILL "$pid" 2>/dev/null || true
        fi
    fi
    rm -rf "$cluster"
    rm -f "$state/cluster" "$state/conninfo" "$state/bin"
    ;;
*)
    echo "usage: $0 start|stop STATE_DIR" >&2
    exit 2
    ;;
esac
