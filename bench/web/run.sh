#!/bin/sh
# The browser front end on pgfmanual.pdf (1321 pages) in headless Chromium.
# Latency: first page shown, pointer-up until the page shows the stroke
# (p50/p95), live ink drawn within the pointer event; with ink pooling on
# (the default: the stroke shows from the host's live ink) and off (the
# stroke is written into the document and shows in the page picture).
# The view: scrolling continuously (frames per second, longest frame, how
# long after a page comes into the window its picture shows), the bar's
# height on a laptop and a phone, axe-core's serious and critical faults.
#
# usage: bench/web/run.sh [BUILD_DIR] [STROKES] [PAGE] [SCROLL_RUNS]
# Needs the browser tests' npm packages, which configuring BUILD_DIR
# installs into it (tests/web/install_packages.cmake).
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
strokes=${2:-50}
page=${3:-1}
runs=${4:-3}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

pdf=$root/../shared/corpus/pgfmanual.pdf
[ -f "$pdf" ] || pdf=/work/shared/corpus/pgfmanual.pdf
if [ ! -f "$pdf" ]; then
    # The same file as Debian ships it.
    (cd "$work" && apt-get download texlive-pictures-doc >/dev/null && dpkg-deb -x texlive-pictures-doc_*.deb pkg)
    pdf=$work/pkg/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
fi
export SCRIBOVA_BUILD_DIR=$build
for pooling in on off; do
    node "$here/latency.mjs" "$pdf" "$strokes" "$page" "$pooling"
    echo
done
node "$here/view.mjs" "$pdf" 5 1500 "$runs"
