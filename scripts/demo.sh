#!/usr/bin/env bash
# Sets up, builds and runs the main job on the bundled sample: starts the host
# with the plug-in and shows the user interface it adds.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export OMP_THREAD_LIMIT=1
OUT=${1:-demo-output}
mkdir -p "$OUT"
build/bin/scribova-host --data-dir "$OUT/data" ui
