#!/usr/bin/env bash
# Sets up, builds and runs every test, in parts, each in a build folder of its own:
#   release  the whole suite in a Release build (build/)
#   asan     the whole suite again under AddressSanitizer and
#            UndefinedBehaviorSanitizer, leak detection on (build-asan/, clang)
#   tsan     the ink, capture and pen-tool tests under ThreadSanitizer (build-tsan/)
#   fuzz     a short pass of every fuzz target over its committed corpus
#            (bench/fuzz/run.sh, in build-asan/)
# The first sanitizer report stops the process that made it, so it fails its
# test. Every part runs even when an earlier one failed, so one run shows all
# that is wrong; the exit status is non-zero when any part failed. Each part
# prints how long it took.
#
#   SCRIBOVA_TEST_PARTS="release asan"   run only these parts
#   SCRIBOVA_FUZZ_SECONDS=N              seconds per fuzz target (default 30)
#   further arguments                    go to every ctest call (e.g. -R Eraser)
set -uo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
PARTS=${SCRIBOVA_TEST_PARTS:-release asan tsan fuzz}
JOBS=$(nproc)
export OMP_THREAD_LIMIT=1

# Sanitizer settings for every process a test starts, the host included.
# Suppressions cover third-party libraries only (see the files).
SUPP=$ROOT/scripts/sanitizers
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:exitcode=86:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1:exitcode=86"
export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1:suppressions=$SUPP/tsan.supp:print_suppressions=0"

failed=()
summary=()

part_wanted() { [[ " $PARTS " == *" $1 "* ]]; }

# run_part NAME COMMAND...: runs, times and records one part.
run_part() {
    local name=$1
    shift
    echo "=== $name ==="
    local start=$SECONDS
    if "$@"; then
        summary+=("$name: passed in $((SECONDS - start)) s")
    else
        summary+=("$name: FAILED after $((SECONDS - start)) s")
        failed+=("$name")
    fi
}

# run_suite DIR [CTEST ARGS...]: the tests of one build folder. A browser
# test (web_*) that fails is run once more: it drives a real Chromium, whose
# timing on a loaded machine can miss a 30-second wait. Nothing else is run
# again, and neither is a browser test whose output holds a sanitizer report.
run_suite() {
    local dir=$1
    shift
    (cd "$dir" && ctest --output-on-failure -j"$JOBS" "$@") && return 0
    local failed=$dir/Testing/Temporary/LastTestsFailed.log
    [ -s "$failed" ] || return 1
    if grep -qv ':web_' "$failed"; then return 1; fi
    if grep -qE 'ERROR: (Address|Leak|Thread)Sanitizer|runtime error:|WARNING: ThreadSanitizer' \
        "$dir/Testing/Temporary/LastTest.log"; then return 1; fi
    echo "--- running the failed browser tests once more: $(cut -d: -f2 "$failed" | tr '\n' ' ')"
    (cd "$dir" && ctest --output-on-failure --rerun-failed)
}

part_release() {
    SCRIBOVA_CMAKE_ARGS="${FAST_BUILD[*]} ${SCRIBOVA_CMAKE_ARGS:-}" scripts/setup.sh && run_suite build "$@"
}

part_asan() {
    scripts/sanitizers/configure-asan.sh build-asan "${FAST_BUILD[@]}" && cmake --build build-asan -j"$JOBS" &&
        run_suite build-asan "$@"
}

# Only what the platform ink, inking and handwriting tests need is built
# (they start the host, so it and the plug-in are built too). Optimised a
# little, line tables only for the reports' stack traces, assertions on.
part_tsan() {
    cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=Debug "-DCMAKE_C_FLAGS_DEBUG=-O1 -g1" "-DCMAKE_CXX_FLAGS_DEBUG=-O1 -g1" \
        -DSCRIBOVA_SANITIZE=thread "${FAST_BUILD[@]}" >/dev/null &&
        cmake --build build-tsan -j"$JOBS" --target test_platform_ink test_inking test_handwriting &&
        (cd build-tsan && ctest --output-on-failure -j"$JOBS" -L '^(platform_ink|inking|handwriting)$' "$@")
}

# One fuzz target per core at a time: each is a single process.
part_fuzz() {
    FUZZ_SEED=1 FUZZ_JOBS=$JOBS bench/fuzz/run.sh "${SCRIBOVA_FUZZ_SECONDS:-30}"
}

# Packages first (setup.sh installs only what is missing).
scripts/setup.sh --packages-only || exit 1

# Build time on a cold machine: every build folder compiles each target's
# sources in unity batches and links with lld; new folders use Ninja, which
# starts compiling a target's objects without waiting for the libraries it
# links to (make waits for whole targets). A folder set up earlier keeps
# its generator.
command -v ninja >/dev/null && export CMAKE_GENERATOR=${CMAKE_GENERATOR:-Ninja}
FAST_BUILD=(-DCMAKE_UNITY_BUILD=ON)
command -v ld.lld >/dev/null && FAST_BUILD+=(-DSCRIBOVA_LINKER=lld)

for part in release asan tsan fuzz; do
    part_wanted "$part" && run_part "$part" "part_$part" "$@"
done

echo "=== summary ==="
printf '%s\n' "${summary[@]}"
if ((${#failed[@]})); then
    echo "failed: ${failed[*]}"
    exit 1
fi
