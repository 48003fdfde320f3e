#!/usr/bin/env bash
# Sets up and builds like the other scripts, then shows a PDF in the browser
# front end: serves FILE (the bundled sample, copied to serve-output/, when
# none is given) on 127.0.0.1 and prints the address to open. Ctrl-C stops it;
# unsaved changes are discarded, saved ones are in the file.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export OMP_THREAD_LIMIT=1
HOST=${SCRIBOVA_BUILD_DIR:-build}/bin/scribova-host
if (($# == 0)); then
  mkdir -p serve-output
  [ -f serve-output/sample.pdf ] || cp samples/sample.pdf serve-output/sample.pdf
  set -- serve-output/sample.pdf
fi
exec "$HOST" serve "$@" ${SCRIBOVA_SERVE_ARGS:-}
