#!/usr/bin/env bash
# Starts and stops the private PostgreSQL server of the production-log tests: a cluster in a
# temporary folder, reached only through a Unix socket in that folder, run as an unprivileged user
# when the tests run as root (the server refuses root).
# usage: pg_server.sh start STATE_DIR [TCP_PORT] | stop STATE_DIR | halt STATE_DIR | resume STATE_DIR
# start writes STATE_DIR/conninfo (the base connection string), or STATE_DIR/unavailable when
# the server programs are not installed; with TCP_PORT the server also listens on 127.0.0.1 at
# that port, and STATE_DIR/conninfo_tcp reaches it that way. halt stops the server and keeps its
# cluster; resume starts it again as it was (the tests of a server that goes away mid-run).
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

start_server() {
    as_owner "$bin/pg_ctl" -D "$cluster/data" -l "$cluster/server.log" -w -t 30 \
        -o "$(cat "$state/options")" start >/dev/null || {
        cat "$cluster/server.log"
        exit 1
    }
}

case "$action" in
halt)
    cluster=$(cat "$state/cluster")
    bin=$(cat "$state/bin")
    as_owner "$bin/pg_ctl" -D "$cluster/data" -m immediate -w -t 20 stop >/dev/null
    ;;
resume)
    cluster=$(cat "$state/cluster")
    bin=$(cat "$state/bin")
    start_server
    ;;
start)
    rm -f "$state/conninfo" "$state/conninfo_tcp" "$state/unavailable" "$state/cluster"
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
    # The socket lives in the cluster's own folder, so any port number is free there; TCP only on
    # the loopback, and only when asked for.
    port=5432
    listen=""
    if [ $# -ge 3 ]; then
        port=$3
        listen=127.0.0.1
        echo "postgresql://qvtest@127.0.0.1:$port/postgres?sslmode=disable" >"$state/conninfo_tcp"
    fi
    echo "-c listen_addresses='$listen' -c unix_socket_directories='$cluster' -p $port -c fsync=off" \
        >"$state/options"
    start_server
    echo "postgresql://qvtest@/postgres?host=$cluster&port=$port" >"$state/conninfo"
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
    rm -f "$state/cluster" "$state/conninfo" "$state/conninfo_tcp" "$state/bin" "$state/options"
    ;;
*)
    echo "usage: $0 start|stop|halt|resume STATE_DIR [TCP_PORT]" >&2
    exit 2
    ;;
esac
