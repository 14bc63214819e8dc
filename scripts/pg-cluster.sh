#!/usr/bin/env bash
# Private PostgreSQL cluster for the tests: initdb in a temporary folder, run as the postgres OS
# user, listening on loopback only.
#   scripts/pg-cluster.sh start DIR   prints the URL for ZV_TEST_PG
#   scripts/pg-cluster.sh stop DIR
#   scripts/pg-cluster.sh pause DIR   stops the server, keeping its data (an outage)
#   scripts/pg-cluster.sh resume DIR  starts it again on the same port
set -euo pipefail
action=$1 dir=$2
bin=$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -n 1)
[ -n "$bin" ] || { echo "PostgreSQL server binaries not found" >&2; exit 1; }
as_pg() {
    if [ "$(id -u)" -eq 0 ]; then runuser -u postgres -- "$@"; else sudo -u postgres "$@"; fi
}
case "$action" in
start)
    mkdir -p "$dir"; chmod 755 "$dir"
    chown postgres: "$dir" 2>/dev/null || sudo chown postgres: "$dir"
    port=${ZV_PG_PORT:-$(( 20000 + RANDOM % 20000 ))}
    password=$(head -c 18 /dev/urandom | base64 | tr -dc 'A-Za-z0-9')
    as_pg bash -c "echo '$password' > '$dir/pw' && chmod 600 '$dir/pw'"
    as_pg "$bin/initdb" -D "$dir/data" -U zvtest --pwfile="$dir/pw" --auth-local=scram-sha-256 \
        --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 >/dev/null
    as_pg bash -c "echo $port > '$dir/port'"
    as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -o \
        "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
    echo "postgresql://zvtest:$password@127.0.0.1:$port"
    ;;
pause)
    as_pg "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null
    ;;
resume)
    port=$(cat "$dir/port")
    as_pg "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -o \
        "-p $port -k $dir -c listen_addresses=127.0.0.1 -c fsync=off -c max_connections=200" start >/dev/null
    ;;
stop)
    as_pg "$bin/pg_ctl" -D "$dir/data" -m immediate stop >/dev/null 2>&1 || true
    rm -rf "$dir"
    ;;
esac
