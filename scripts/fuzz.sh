#!/usr/bin/env bash
# Builds the libFuzzer targets in fuzz/ (clang, AddressSanitizer and
# UndefinedBehaviorSanitizer) in build/fuzz and runs each for SECONDS.
#
#   scripts/fuzz.sh SECONDS
#
# Each target first replays its saved reproducers (fuzz/regressions/<target>/),
# then fuzzes a working corpus in build/fuzz/work/<target>/ that starts from
# the seeds in fuzz/corpus/<target>/ and is kept between runs. Findings are
# written there too. The run fails if any target crashes, hangs (an input
# taking more than TIMEOUT seconds), leaks, runs out of memory or draws any
# sanitizer report.
#
# Environment: FUZZ_TIMEOUT (seconds per input, default 10), FUZZ_RSS_LIMIT_MB
# (default 2048), FUZZ_TARGETS (names, default all), CMAKE_BUILD_PARALLEL_LEVEL.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ $# -ne 1 ] || ! [[ "$1" =~ ^[1-9][0-9]*$ ]]; then
    echo "usage: $0 SECONDS (how long to fuzz each target)" >&2
    exit 2
fi

seconds=$1
timeout=${FUZZ_TIMEOUT:-10}
rssLimit=${FUZZ_RSS_LIMIT_MB:-2048}
targets=(${FUZZ_TARGETS:-StateFuzzer ClapStateFuzzer Vst3StateFuzzer SettingsFileFuzzer ValueTextFuzzer})
top=$(pwd)
build=$top/build/fuzz

scripts/install-deps.sh clang-14 libclang-rt-14-dev
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
      -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DPORVENDA_BUILD_FUZZERS=ON
cmake --build "$build" --target PorvendaFuzzers

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}

# A report that did not end the process still fails the run.
sanitizerReport='^==[0-9]+==(ERROR|WARNING): |runtime error: |^SUMMARY: (Address|Leak|UndefinedBehavior)Sanitizer'

failed=()

for target in "${targets[@]}"; do
    work=$build/work/$target
    mkdir -p "$work/corpus"
    cp -n "$top/fuzz/corpus/$target/"* "$work/corpus/"

    options=(-timeout="$timeout" -rss_limit_mb="$rssLimit" -artifact_prefix="$work/")
    if [ -e "$top/fuzz/$target.dict" ]; then
        options+=(-dict="$top/fuzz/$target.dict")
    fi

    for reproducer in "$top/fuzz/regressions/$target/"*; do
        [ -e "$reproducer" ] || continue
        echo "=== $target: replaying ${reproducer#$top/}"
        status=0
        "$build/$target" "${options[@]}" "$reproducer" 2>&1 | tee "$work/replay.log" || status=$?
        if [ $status -ne 0 ] || grep -Eq "$sanitizerReport" "$work/replay.log"; then
            failed+=("$target (${reproducer#$top/})")
        fi
    done

    echo "=== $target: fuzzing for $seconds s"
    status=0
    (cd "$work" && "$build/$target" "${options[@]}" -max_total_time="$seconds" -print_final_stats=1 corpus) 2>&1 \
        | tee "$work/fuzz.log" || status=$?
    if [ $status -ne 0 ] || grep -Eq "$sanitizerReport" "$work/fuzz.log"; then
        failed+=("$target")
    fi
done

if [ ${#failed[@]} -gt 0 ]; then
    echo "Fuzzing failed: ${failed[*]} (inputs and logs in $build/work/)" >&2
    exit 1
fi

echo "Fuzzing passed: ${targets[*]}, $seconds s each"
