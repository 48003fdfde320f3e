#!/bin/sh
# Handwriting recognition benchmark: character and word error rates and CPU
# time of the reader on a phrase list written by several hands under the
# conditions real writing varies by (see recognition_bench.cpp).
#
# usage: bench/recognition/run.sh [BUILD_DIR] [PHRASES] [OPTIONS...]
#   BUILD_DIR  a configured build tree (default: build)
#   PHRASES    one phrase a line (default: bench/recognition/phrases.txt)
#   OPTIONS    --hands A,B  --conditions A,B  --seeds N  --size PT  --show
#              --recorded DIR  read the ink recorded in the browser front end
#              (tests/fixtures/recorded_ink; PHRASES is then not read, the
#              text written is beside each file)
#
# phrases.txt, holdout.txt and everyday.txt are tuning lists. sealed.txt is
# sealed: it is run once, for the figure reported when a change to the
# reader is finished, and never to accept or reject a change.
# Times are CPU seconds of the recognition alone, on one thread, scaled to
# a page of 200 words.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
phrases=${2:-$here/phrases.txt}
[ $# -ge 2 ] && shift 2 || shift $#
cmake --build "$build" --target bench_recognition >/dev/null
OMP_THREAD_LIMIT=1 exec "$build/bin/bench_recognition" "$phrases" "$@"
