#!/usr/bin/env bash
# Sets up, builds and runs the main job: on the bundled sample PDF, writes two
# lines of handwriting and a note in two pens, marks a passage with the
# highlighter, erases part of a stroke, saves the result and renders its
# pages to PNG.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export OMP_THREAD_LIMIT=1
OUT=${1:-demo-output}
mkdir -p "$OUT"
HOST=${SCRIBOVA_BUILD_DIR:-build}/bin/scribova-host
cp samples/sample.pdf "$OUT/inked.pdf"

{ echo "open $OUT/inked.pdf"; cat samples/demo.script; echo "save"; } |
  "$HOST" --data-dir "$OUT/data" run -

pages=$(qpdf --show-npages "$OUT/inked.pdf")
for ((p = 1; p <= pages; p++)); do
  "$HOST" render "$OUT/inked.pdf" --page "$p" --dpi 100 -o "$OUT/inked-page-$p.png"
done
echo
echo "What the pen wrote, as the saved file holds it:"
"$HOST" annots "$OUT/inked.pdf" --page 1
echo
echo "Saved:    $OUT/inked.pdf"
for ((p = 1; p <= pages; p++)); do echo "Rendered: $OUT/inked-page-$p.png"; done
