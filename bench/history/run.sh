#!/bin/sh
# Undo and redo against the action's own time, and the journal's memory
# against what the action wrote (bench/history/undo_bench.cpp): Highlight by
# Search over pgfmanual.pdf (1321 pages) with 1000 terms (half of them words
# of the document, from bench/highlight/make_terms.py), 2000 pen strokes on a
# page of the repository's sample, and Convert Ink To Text over the first
# PAGES pages of pgfmanual.pdf with a handwritten line on each (default 1000;
# 0 leaves it out).
#
# usage: bench/history/run.sh [BUILD_DIR [PAGES]]   (a built tree; default: build)
# Needs Debian's python3-fitz for the term list (installed when missing).
# Wall-clock times: run on a quiet machine.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
pages=${2:-1000}
case $build in /*) ;; *) build=$root/$build ;; esac
py=/usr/bin/python3

if ! dpkg-query -W -f='${Status}' python3-fitz 2>/dev/null | grep -q "install ok installed"; then
    sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends python3-fitz
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/history-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

pdf=$("$root/bench/pgfmanual.sh" "$work")
$py "$root/bench/highlight/make_terms.py" "$pdf" "$work/terms" >/dev/null

cmake --build "$build" --target bench_history >/dev/null
mkdir -p "$work/data"
"$build/bin/bench_history" "$build/plugins" "$work/data" "$pdf" "$work/terms/terms_1000.txt" "$root/samples/sample.pdf" "$pages"
