#!/bin/sh
# Records the handwriting fixtures the reader is measured and tested on
# (tests/fixtures/recorded_ink): phrases written in the browser front end
# with the mouse, a pen and a finger, in a traced hand and a Hershey script
# (see record_ink.mjs). Takes a few minutes: the strokes are drawn in real
# time.
#
# usage: bench/recognition/record_ink.sh [BUILD_DIR] [OUT_DIR] [record_ink.mjs options...]
#   BUILD_DIR  a configured build tree (default: build); configuring it
#              installs the browser packages (tests/web/install_packages.cmake)
#   OUT_DIR    default: tests/fixtures/recorded_ink
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
out=${2:-$root/tests/fixtures/recorded_ink}
[ $# -ge 2 ] && shift 2 || shift $#
cmake --build "$build" --target hand_strokes scribova-host scribova_plugin >/dev/null
SCRIBOVA_BUILD_DIR=$build exec node "$here/record_ink.mjs" "$out" "$here/phrases.txt" \
    --kinds mouse,pen,touch --hands dkg,script --lines 6 "$@"
