#!/usr/bin/env bash
# Installs what is needed, builds, makes sure the embedded demo data directory exists and starts
# the desktop program on it. Extra arguments go to the program.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
scripts/build.sh
build_dir=${BUILD_DIR:-build}
# Creates the demo company when the data directory has none (a no-op otherwise).
if "$build_dir/src/app/zelvoranta-cli" help 2>/dev/null | grep -q '^  demo'; then
    "$build_dir/src/app/zelvoranta-cli" demo
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display found: starting under Xvfb on :99"
    exec xvfb-run -a -s "-screen 0 1280x800x24" "$build_dir/src/app/zelvoranta" "$@"
fi
exec "$build_dir/src/app/zelvoranta" "$@"
