#!/bin/sh
# Search-term highlighting benchmark on pgfmanual.pdf (1321 pages) with 1,
# 10, 100, 1000 and 10000 terms drawn from its text plus absent ones:
#   search   our engine alone: the host's "highlight --no-save" (open, search)
#   total    the whole "highlight" command: open, search, save
#   pymupdf  a per-term PyMuPDF loop (one text page per page reused for every
#            term, search_for + add_highlight_annot, then save)
#   floor    the host's text extraction of every page, nothing else
#
# usage: bench/highlight/run.sh [BUILD_DIR] [MAX_SAVED] [MAX_PYMUPDF]
#   BUILD_DIR    a built tree (default: build)
#   MAX_SAVED    largest term count also run with saving (default 1000)
#   MAX_PYMUPDF  largest term count given to PyMuPDF (default 1000; at 10000
#                terms it runs for about 20 minutes)
# Needs Debian's python3-fitz, run with Debian's /usr/bin/python3. Times are
# CPU seconds (user + system) of each process, so that other work on a shared
# machine does not blur them.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
maxsaved=${2:-1000}
maxpy=${3:-1000}
py=/usr/bin/python3
host=$build/bin/scribova-host
work=$(mktemp -d "${TMPDIR:-/tmp}/highlight-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

pdf=$root/../shared/corpus/pgfmanual.pdf
if [ ! -f "$pdf" ]; then
    # The same file as Debian ships it.
    (cd "$work" && apt-get download texlive-pictures-doc >/dev/null && dpkg-deb -x texlive-pictures-doc_*.deb pkg)
    pdf=$work/pkg/usr/share/doc/texlive-doc/generic/pgf/pgfmanual.pdf
    [ -f "$pdf" ] || gunzip -k "$pdf.gz"
fi
cp "$pdf" "$work/pgfmanual.pdf"
pdf=$work/pgfmanual.pdf

g++ -O2 -std=c++20 -I"$root" "$here/extract_floor.cpp" -o "$work/extract_floor" \
    -L"$build/lib" -lscribova_hostapp -Wl,-rpath,"$build/lib"
$py "$here/make_terms.py" "$pdf" "$work/terms"

ratio() { echo "scale=2; $1 / $2" | bc -l; }
# Runs a command; prints its CPU seconds; its standard output goes to $work/out.
cpu() {
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" > "$work/out" 2> "$work/err"
    awk '{printf "%.2f", $1 + $2}' "$work/time"
}

floor=$(cpu "$work/extract_floor" "$pdf")
echo "text extraction alone (floor): $floor s"
printf '%6s %9s %9s %9s %10s %9s %8s %8s %9s\n' terms search_s annots total_s pymupdf_s py_annots py/total search/fl search/s10
search10=
for n in 1 10 100 1000 10000; do
    terms=$work/terms/terms_$n.txt
    search=$(cpu "$host" --data-dir "$work/data" highlight "$pdf" --terms "$terms" --no-save)
    annots=$(awk '/search term/ {print $1}' "$work/out")
    [ "$n" = 10 ] && search10=$search
    total=- pys=- pyn=- speed=-
    if [ "$n" -le "$maxsaved" ]; then
        total=$(cpu "$host" --data-dir "$work/data" highlight "$pdf" --terms "$terms" -o "$work/ours.pdf")
    fi
    if [ "$n" -le "$maxpy" ]; then
        pys=$(cpu "$py" "$here/pymupdf_loop.py" "$pdf" "$terms" "$work/py.pdf")
        pyn=$(awk '{print $2}' "$work/out")
        [ "$total" != - ] && speed=$(ratio "$pys" "$total")
    fi
    s10=-
    [ -n "$search10" ] && s10=$(ratio "$search" "$search10")
    printf '%6s %9s %9s %9s %10s %9s %8s %8s %9s\n' "$n" "$search" "$annots" "$total" "$pys" "$pyn" "$speed" \
        "$(ratio "$search" "$floor")" "$s10"
done
