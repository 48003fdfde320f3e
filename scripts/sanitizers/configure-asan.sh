#!/usr/bin/env bash
# Configures the clang build under AddressSanitizer and
# UndefinedBehaviorSanitizer in DIR (default build-asan): the whole suite and
# the fuzz targets, which share its objects (the coverage feedback the fuzzer
# needs costs the suite little). Used by scripts/test.sh and bench/fuzz/run.sh.
#   scripts/sanitizers/configure-asan.sh [DIR [CMAKE ARGS...]]
set -euo pipefail
cd "$(dirname "$0")/../.."
# Optimised a little (the suite starts the host hundreds of times), line
# tables only for the reports' stack traces, assertions on.
DIR=${1:-build-asan}
shift $(($# > 0 ? 1 : 0))
exec cmake -S . -B "$DIR" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
    -DSCRIBOVA_SANITIZE=address,undefined -DSCRIBOVA_FUZZ=ON "$@" >/dev/null
