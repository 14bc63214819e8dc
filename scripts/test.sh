#!/usr/bin/env bash
# Installs what is needed, builds, starts a private PostgreSQL cluster and runs every test on
# both engines. Under CI=true a missing PostgreSQL is a failure, never a skip.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
scripts/install-deps.sh
scripts/build.sh
build_dir=${BUILD_DIR:-build}

pg_dir=$(mktemp -d /tmp/zv-pg.XXXXXX)
trap '"$root/scripts/pg-cluster.sh" stop "$pg_dir"' EXIT
if url=$(scripts/pg-cluster.sh start "$pg_dir"); then
    export ZV_TEST_PG="$url"
elif [ "${CI:-}" = "true" ]; then
    echo "PostgreSQL could not be started" >&2; exit 1
else
    echo "warning: PostgreSQL could not be started; PostgreSQL tests are skipped" >&2
fi
cd "$build_dir"
ctest --output-on-failure -j "$(nproc)" "$@"
