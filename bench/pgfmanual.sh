#!/bin/sh
# Prints the path of pgfmanual.pdf (1321 pages), the large document the
# benchmarks run on: the shared corpus's copy beside the repository, or the
# same file as Debian ships it, fetched into WORK_DIR.
#
# usage: pdf=$(bench/pgfmanual.sh WORK_DIR)
set -eu
root=$(cd "$(dirname "$0")/.." && pwd)
work=$1
pdf=$root/../shared/corpus/pgfmanual.pdf
[ -f "$pdf" ] || pdf=/work/shared/corpus/pgfmanual.pdf
if [ ! -f "$pdf" ]; then
    (cd "$work" && apt-get download texlive-pictures-doc >/dev/null 2>&1 && dpkg-deb -x texlive-pictures-doc_*.deb pkg)
    pdf=$work/pkg/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
    [ -f "$pdf" ] || gunzip -k "$pdf.gz"
fi
echo "$pdf"
