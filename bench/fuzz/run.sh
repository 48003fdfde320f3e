#!/usr/bin/env bash
# Builds the fuzz targets and runs each for SECONDS (default 60) over its
# committed corpus, one after another or FUZZ_JOBS at a time.
#
#   bench/fuzz/run.sh [SECONDS] [TARGET...]     (targets: pdf settings terms script registry)
#
# The targets are built with clang, AddressSanitizer and UndefinedBehaviorSanitizer
# in build-asan/ (SCRIBOVA_FUZZ_BUILD_DIR), the build the test command's
# sanitizer run uses. The committed seeds in bench/fuzz/corpus/TARGET are
# only read; what a run learns goes to build-asan/fuzz-corpus/TARGET and is
# kept for the next run. An input that crashes, leaks, hangs (over 25 s) or
# takes over 2 GB is written to build-asan/fuzz-findings/ and fails the run.
# A line per target gives its executions and coverage; FUZZ_NICE=19 runs the
# targets at low priority; FUZZ_SEED=N makes a run repeatable (the test
# command's short pass uses one); FUZZ_JOBS=N runs N targets at a time (the
# test command runs one per core).
set -uo pipefail
cd "$(dirname "$0")/../.."
ROOT=$PWD
SECONDS_EACH=${1:-60}
shift $(($# > 0 ? 1 : 0))
TARGETS=("$@")
((${#TARGETS[@]})) || TARGETS=(pdf settings terms script registry)
BUILD=${SCRIBOVA_FUZZ_BUILD_DIR:-$ROOT/build-asan}
FUZZ_JOBS=${FUZZ_JOBS:-1}

scripts/sanitizers/configure-asan.sh "$BUILD" || exit 1
cmake --build "$BUILD" -j"$(nproc)" --target fuzz_targets || exit 1

SUPP=$ROOT/scripts/sanitizers
export ASAN_OPTIONS="halt_on_error=1:detect_leaks=1:detect_stack_use_after_return=0"
export UBSAN_OPTIONS="halt_on_error=1:print_stacktrace=1"
export LSAN_OPTIONS="suppressions=$SUPP/lsan.supp:print_suppressions=0"
export OMP_THREAD_LIMIT=1
mkdir -p "$BUILD/fuzz-findings"

# The PDF target also starts from the repository's small PDFs (fixtures and
# the sample), linked rather than copied into the corpus. Left out: the
# 8 KB file whose page content inflates to a gigabyte of operators; drawing
# that page takes MuPDF minutes, past the target's time limit.
FIXTURE_SEEDS=$BUILD/fuzz-seeds/pdf
rm -rf "$FIXTURE_SEEDS" && mkdir -p "$FIXTURE_SEEDS"
find "$ROOT/tests/fixtures" "$ROOT/samples" -name '*.pdf' -size -16k ! -name 'gigabyte_of_operators.pdf' \
    -exec ln -sf {} "$FIXTURE_SEEDS/" \;

# fuzz_one NAME: runs one target; its summary line and exit status go to
# NAME.result beside its log.
fuzz_one() {
    local name=$1
    local exe=$BUILD/bin/fuzz_$name
    local seeds=("$ROOT/bench/fuzz/corpus/$name")
    [ "$name" = pdf ] && seeds+=("$FIXTURE_SEEDS")
    local learned=$BUILD/fuzz-corpus/$name
    local log=$BUILD/fuzz-findings/$name.log
    mkdir -p "$learned"
    echo "--- fuzz_$name for $SECONDS_EACH s"
    # -close_fd_mask=3: the targets' own output (MuPDF warnings) is dropped;
    # the fuzzer's and the sanitizers' reports still show.
    nice -n "${FUZZ_NICE:-0}" "$exe" -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=2048 \
        ${FUZZ_SEED:+-seed="$FUZZ_SEED"} -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$BUILD/fuzz-findings/$name-" \
        "$learned" "${seeds[@]}" >"$log" 2>&1
    local rc=$?
    local execs cov
    execs=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$')
    cov=$(grep -o 'cov: [0-9]* ft: [0-9]*' "$log" | tail -1)
    printf '%s\n%s\n' "$rc" "fuzz_$name: ${execs:-?} executions, ${cov:-cov: ?}, $(ls "$learned" | wc -l) corpus inputs, exit $rc" \
        >"$BUILD/fuzz-findings/$name.result"
}

# FUZZ_JOBS targets run side by side (each is one process on one core).
running=0
for name in "${TARGETS[@]}"; do
    rm -f "$BUILD/fuzz-findings/$name.result"
    if ((running >= FUZZ_JOBS)); then
        wait -n
        running=$((running - 1))
    fi
    fuzz_one "$name" &
    running=$((running + 1))
done
wait

failed=()
results=()
for name in "${TARGETS[@]}"; do
    result=$BUILD/fuzz-findings/$name.result
    rc=$(head -1 "$result" 2>/dev/null || echo 1)
    results+=("$(sed -n 2p "$result" 2>/dev/null || echo "fuzz_$name: no result")")
    if [ "$rc" != 0 ]; then
        failed+=("$name")
        tail -60 "$BUILD/fuzz-findings/$name.log"
    fi
done
printf '%s\n' "${results[@]}"
if ((${#failed[@]})); then
    echo "fuzz findings in: ${failed[*]} (inputs and logs in $BUILD/fuzz-findings)"
    exit 1
fi
