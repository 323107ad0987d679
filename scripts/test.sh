#!/usr/bin/env bash
# Installs what is missing, builds the plug-ins, the tests and the benchmarks,
# and runs every test. Editor tests open windows, so everything runs under a
# virtual X display.
#
#   scripts/test.sh              release build in build/tests, every test
#   scripts/test.sh --sanitize   every test built with AddressSanitizer and
#                                UndefinedBehaviorSanitizer (build/asan), then
#                                the processor and format tests built with
#                                ThreadSanitizer (build/tsan)
#
# In a sanitizer build the modules that the format tests open carry the same
# sanitizer. Any sanitizer report fails the test that drew it.
set -euo pipefail
cd "$(dirname "$0")/.."

sanitize=false
case "${1:-}" in
    "") ;;
    --sanitize) sanitize=true ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac

configureAndBuild()
{
    local build=$1
    shift
    cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORVENDA_BUILD_TESTS=ON "$@"
    cmake --build "$build"
}

runTests()
{
    (cd "$1" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600)
}

scripts/install-deps.sh

if ! $sanitize; then
    configureAndBuild build/tests -DPORVENDA_SANITIZE=
    runTests build/tests
    exit 0
fi

failed=()

export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
configureAndBuild build/asan -DPORVENDA_SANITIZE=address
runTests build/asan || failed+=("AddressSanitizer and UndefinedBehaviorSanitizer")

export TSAN_OPTIONS=second_deadlock_stack=1
configureAndBuild build/tsan -DPORVENDA_SANITIZE=thread
runTests build/tsan || failed+=("ThreadSanitizer")

if [ ${#failed[@]} -gt 0 ]; then
    echo "Tests failed under: ${failed[*]}" >&2
    exit 1
fi
