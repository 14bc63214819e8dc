#!/usr/bin/env bash
# Pictures of the screens as a person sees them on a 1024x768 display. The screen tests assert
# what the screens show; run under Xvfb with ZV_SCREENSHOTS set, they also save each screen as a
# PNG (tests/support/screenshot.h). Usage: scripts/screenshots.sh [folder] [gtest filter]
# (default folder: shots/ in the build directory; default filter: every test on the embedded
# server). The build must be there (scripts/build.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${BUILD_DIR:-build}
out=$(realpath -m "${1:-$build_dir/shots}")
filter=${2:--*Postgres*}
command -v xvfb-run >/dev/null || { echo "xvfb-run is missing (package xvfb)" >&2; exit 1; }
mkdir -p "$out"
export ZV_SCREENSHOTS="$out" QT_QPA_PLATFORM=xcb
status=0
for program in "$build_dir"/tests/test_ui_*; do
    [ -x "$program" ] || continue
    if ! xvfb-run -a -s "-screen 0 1024x768x24" "$program" --gtest_filter="$filter" \
            --gtest_brief=1 >"$out/$(basename "$program").log" 2>&1; then
        echo "$(basename "$program"): failures, see $out/$(basename "$program").log" >&2
        status=1
    fi
done
ls "$out"/*.png 2>/dev/null | wc -l | xargs echo "pictures in $out:"
exit $status
