#!/bin/sh
# Handwriting recognition benchmark: character error rate and CPU time of the
# recogniser on phrases written in the print and script Hershey hands at three
# levels of natural variation (low 0.5, normal 1.0, high 1.6), several hands
# (seeds) each, taken to recognition ink space as the plug-in takes page ink.
#
# usage: bench/recognition/run.sh [BUILD_DIR] [PHRASES] [SEEDS] [SIZE]
#   BUILD_DIR  a configured build tree (default: build)
#   PHRASES    one phrase a line (default: bench/recognition/phrases.txt)
#   SEEDS      hands per style and level (default 3)
#   SIZE       writing size in points (default 24)
# Times are CPU seconds of the recognition alone (one thread: the engine runs
# with OMP_THREAD_LIMIT=1), per page of all phrases and scaled to 200 words.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
phrases=${2:-$here/phrases.txt}
cmake --build "$build" --target bench_recognition >/dev/null
exec "$build/bin/bench_recognition" "$phrases" "${3:-3}" "${4:-24}"
