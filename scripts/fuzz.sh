#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/asan, the tree that the sanitizer tests
# use too, and runs each for SECONDS, as many at once as there are cores.
#
#   scripts/fuzz.sh SECONDS
#
# Each target first replays its saved reproducers (fuzz/regressions/<target>/),
# then fuzzes a working corpus in build/fuzz/work/<target>/corpus/ that starts from
# the seeds in fuzz/corpus/<target>/ and is kept between runs. Findings are
# written there too. The run fails if any target crashes, hangs (an input
# taking more than TIMEOUT seconds), leaks, runs out of memory or draws any
# sanitizer report.
#
# Environment: FUZZ_TIMEOUT (seconds per input, default 10), FUZZ_RSS_LIMIT_MB
# (default 2048), FUZZ_TARGETS (names, default all), FUZZ_JOBS (targets
# fuzzed at once, default the number of cores), CMAKE_BUILD_PARALLEL_LEVEL.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-trees.sh

if [ $# -ne 1 ] || ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 SECONDS (how long to fuzz each target)" >&2
    exit 2
fi

seconds=$1
timeout=${FUZZ_TIMEOUT:-10}
rssLimit=${FUZZ_RSS_LIMIT_MB:-2048}
targets=(${FUZZ_TARGETS:-StateFuzzer ClapStateFuzzer Vst3StateFuzzer SettingsFileFuzzer ValueTextFuzzer})
jobs=${FUZZ_JOBS:-$(nproc)}
top=$(pwd)
build=$top/build/asan
workTop=$top/build/fuzz/work

scripts/install-deps.sh clang-14 libclang-rt-14-dev
buildTree asan PorvendaFuzzers
stepTime "fuzzers build"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# A report that did not end the process still fails the run.
sanitizerReport='^==[0-9]+==(ERROR|WARNING): |runtime error: |^SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer'

failed=()

fuzzOptions()
{
    local target=$1 work=$workTop/$1
    echo -timeout="$timeout" -rss_limit_mb="$rssLimit" -artifact_prefix="$work/"
    if [ -e "$top/fuzz/$target.dict" ]; then
        echo -dict="$top/fuzz/$target.dict"
    fi
}

for target in "${targets[@]}"; do
    work=$workTop/$target
    mkdir -p "$work/corpus"
    cp -n "$top/fuzz/corpus/$target/"* "$work/corpus/"

    for reproducer in "$top/fuzz/regressions/$target/"*; do
        [ -e "$reproducer" ] || continue
        echo "=== $target: replaying ${reproducer#$top/}"
        status=0
        "$build/$target" $(fuzzOptions "$target") "$reproducer" 2>&1 | tee "$work/replay.log" || status=$?
        if [ $status -ne 0 ] || grep -Eq "$sanitizerReport" "$work/replay.log"; then
            failed+=("$target (${reproducer#$top/})")
        fi
    done
done
stepTime "replaying regressions"

# Each target fuzzes on its own core, its output kept in its log; the logs
# are shown in order once their targets are done.
fuzzTarget()
{
    local target=$1 work=$workTop/$1
    cd "$work" && exec "$build/$target" $(fuzzOptions "$target") -max_total_time="$seconds" \
        -print_final_stats=1 corpus > "$work/fuzz.log" 2>&1
}

pids=()
statuses=()
waitForTarget()
{
    local status=0
    wait "${pids[$1]}" || status=$?
    statuses[$1]=$status
}

for index in "${!targets[@]}"; do
    if [ "$index" -ge "$jobs" ]; then
        waitForTarget $((index - jobs))
    fi
    echo "=== ${targets[$index]}: fuzzing for $seconds s"
    fuzzTarget "${targets[$index]}" &
    pids+=($!)
done

for index in "${!targets[@]}"; do
    target=${targets[$index]}
    [ -n "${statuses[$index]:-}" ] || waitForTarget "$index"
    status=${statuses[$index]}
    echo "=== $target: fuzzing log"
    cat "$workTop/$target/fuzz.log"
    if [ $status -ne 0 ] || grep -Eq "$sanitizerReport" "$workTop/$target/fuzz.log"; then
        failed+=("$target")
    fi
done
stepTime "fuzzing"

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing failed: ${failed[*]} (inputs and logs in $workTop/)" >&2
    exit 1
fi

echo "Fuzzing passed: ${targets[*]}, $seconds s each"
