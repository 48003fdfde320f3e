#!/bin/sh
# Search-term highlighting benchmark on pgfmanual.pdf (1321 pages) with 1,
# 10, 100, 1000 and 10000 terms drawn from its text plus absent ones, and
# 10000 absent terms alone:
#   search   our engine alone: the host's "highlight --no-save" (open, search)
#   total    the whole "highlight" command: open, search, save
#   pymupdf  a per-term PyMuPDF loop (one text page per page reused for every
#            term, search_for + add_highlight_annot, then save)
#   floor    the host's text extraction of every page, nothing else
#
# usage: bench/highlight/run.sh [BUILD_DIR] [MAX_SAVED] [MAX_PYMUPDF] [REPEAT]
#   BUILD_DIR    a built tree (default: build)
#   MAX_SAVED    largest term count also run with saving (default 10000)
#   MAX_PYMUPDF  largest term count given to PyMuPDF (default 1000; at 10000
#                terms it runs for about 20 minutes)
#   REPEAT       runs of each of our commands; the fastest counts (default 3)
# Installs Debian's python3-fitz (run with Debian's /usr/bin/python3), time
# and bc when they are missing. Times are
# CPU seconds (user + system) of each process, so that other work on a shared
# machine blurs them less; every program measured runs on one thread, so they
# are also its wall-clock time on an idle machine.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
build=${1:-build}
case $build in /*) ;; *) build=$root/$build ;; esac
maxsaved=${2:-10000}
maxpy=${3:-1000}
repeat=${4:-3}
py=/usr/bin/python3
host=$build/bin/scribova-host

# What the bench runs besides our build: Debian's PyMuPDF, time and bc.
missing=
for p in python3-fitz time bc; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
done
if [ -n "$missing" ]; then
    sudo=
    [ "$(id -u)" -eq 0 ] || sudo=sudo
    $sudo apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends $missing
fi
work=$(mktemp -d "${TMPDIR:-/tmp}/highlight-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

pdf=$("$root/bench/pgfmanual.sh" "$work")
cp "$pdf" "$work/pgfmanual.pdf"
pdf=$work/pgfmanual.pdf

g++ -O2 -std=c++20 -I"$root" "$here/extract_floor.cpp" -o "$work/extract_floor" \
    -L"$build/lib" -lscribova_hostapp -Wl,-rpath,"$build/lib"
$py "$here/make_terms.py" "$pdf" "$work/terms"

ratio() { [ "$1" = - ] || [ "$2" = - ] && { echo -; return; }; echo "scale=2; $1 / $2" | bc -l; }
# Runs a command once; prints its CPU seconds; its standard output goes to $work/out.
cpu_once() {
    /usr/bin/time -f '%U %S' -o "$work/time" "$@" > "$work/out" 2> "$work/err"
    awk '{printf "%.2f", $1 + $2}' "$work/time"
}
# The fastest of $repeat runs.
cpu() {
    best=
    i=0
    while [ "$i" -lt "$repeat" ]; do
        t=$(cpu_once "$@")
        if [ -z "$best" ] || [ "$(echo "$t < $best" | bc -l)" = 1 ]; then best=$t; fi
        i=$((i + 1))
    done
    echo "$best"
}

floor=$(cpu "$work/extract_floor" "$pdf")
echo "text extraction alone (floor): $floor s"
printf '%7s %8s %8s %8s %9s %9s %8s %8s %8s %8s\n' terms annots search_s total_s pymupdf_s py_annots py/total \
    total/fl search/10 total/10
search10= total10=
for n in 1 10 100 1000 10000 absent; do
    case $n in
    absent) terms=$work/terms/absent_10000.txt count=10000 ;;
    *) terms=$work/terms/terms_$n.txt count=$n ;;
    esac
    search=$(cpu "$host" --data-dir "$work/data" highlight "$pdf" --terms "$terms" --no-save)
    annots=$(awk '/search term/ {print $1}' "$work/out")
    total=- pys=- pyn=-
    if [ "$count" -le "$maxsaved" ]; then
        total=$(cpu "$host" --data-dir "$work/data" highlight "$pdf" --terms "$terms" -o "$work/ours.pdf")
    fi
    if [ "$n" != absent ] && [ "$n" -le "$maxpy" ]; then
        pys=$(cpu_once "$py" "$here/pymupdf_loop.py" "$pdf" "$terms" "$work/py.pdf")
        pyn=$(awk '{print $2}' "$work/out")
    fi
    [ "$n" = 10 ] && search10=$search total10=$total
    printf '%7s %8s %8s %8s %9s %9s %8s %8s %8s %8s\n' "$n" "$annots" "$search" "$total" "$pys" "$pyn" \
        "$(ratio "$pys" "$total")" "$(ratio "$total" "$floor")" "$(ratio "$search" "${search10:--}")" \
        "$(ratio "$total" "${total10:--}")"
done
