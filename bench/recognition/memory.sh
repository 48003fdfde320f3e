#!/bin/sh
# Peak memory and time of converting a long document's ink to text: writes
# two lines of handwriting (one print at a slope, one script) on every page
# of PDF with the host's pen, saves it, then runs "ink2text" on the whole
# file and prints the host's peak resident memory and its times.
#
# usage: bench/recognition/memory.sh [BUILD_DIR] [PDF]
#   BUILD_DIR  a built tree (default: build)
#   PDF        default: pgfmanual.pdf (1321 pages) from the shared corpus, or
#              from its Debian package
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
host=$build/bin/scribova-host
[ -x "$host" ] || { echo "no host in $build (build it first)" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
pdf=${2:-}
if [ -z "$pdf" ]; then
  for pdf in "$root/../shared/corpus/pgfmanual.pdf" /work/shared/corpus/pgfmanual.pdf ""; do
    [ -f "$pdf" ] && break
  done
  if [ -z "$pdf" ]; then
    (cd "$work" && apt-get download texlive-pictures-doc >/dev/null && dpkg-deb -x texlive-pictures-doc_*.deb pkg)
    pdf=$work/pkg/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
  fi
fi
[ -f "$pdf" ] || { echo "no such file: $pdf" >&2; exit 2; }
pages=$(/usr/bin/python3 -c 'import sys, fitz; print(fitz.open(sys.argv[1]).page_count)' "$pdf")
{
  echo "open \"$pdf\""
  echo "view size=1400x1400 zoom=1"
  echo "press TOVR:VellumixBlackInk"
  p=1
  while [ "$p" -le "$pages" ]; do
    echo "view page=$p"
    echo "write \"Check the figure on page $p again\" at 72,760 size 14 seed $p slope 2"
    echo "write \"and send the notes to Ann by Friday.\" at 72,735 size 14 hand script seed $p"
    p=$((p + 1))
  done
  echo "save \"$work/ink.pdf\""
} > "$work/write.txt"
echo "writing ink on $pages pages..."
"$host" --data-dir "$work/data" run "$work/write.txt" > "$work/write.log"
echo "converting (OMP_THREAD_LIMIT=1):"
OMP_THREAD_LIMIT=1 /usr/bin/time -f "peak resident memory %M KB, %e s elapsed, %U s user, %S s system" \
  "$host" --data-dir "$work/data" ink2text "$work/ink.pdf" -o "$work/text.pdf"
