#!/usr/bin/env bash
# Sets up, builds and runs every test.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
export OMP_THREAD_LIMIT=1
cd "${SCRIBOVA_BUILD_DIR:-build}"
ctest --output-on-failure -j"$(nproc)" "$@"
