#!/usr/bin/env bash
# Installs what is missing, builds the plug-ins and the tests, and runs every
# test. Editor tests open windows, so everything runs under a virtual X
# display.
#
#   scripts/test.sh              release build in build/tests (with the
#                                benchmark and the render program), every test
#   scripts/test.sh --sanitize   every test built with clang's
#                                AddressSanitizer and UndefinedBehaviorSanitizer
#                                (build/asan), then the processor and format
#                                tests built with ThreadSanitizer (build/tsan)
#
# In a sanitizer build the modules that the format tests open carry the same
# sanitizer. Any sanitizer report fails the test that drew it. Each build tree
# builds only what its tests run.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-trees.sh

sanitize=false
case "${1:-}" in
    "") ;;
    --sanitize) sanitize=true ;;
    *) echo "usage: $0 [--sanitize]" >&2; exit 2 ;;
esac

# runTests TREE [CTEST OPTION...]
runTests()
{
    local tree=$1
    shift
    (cd "build/$tree" && xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600 "$@")
}

if ! $sanitize; then
    scripts/install-deps.sh
    buildTree tests
    stepTime "release build"
    status=0
    runTests tests || status=$?
    stepTime "release tests"
    exit $status
fi

scripts/install-deps.sh clang-14 libclang-rt-14-dev

failed=()

export ASAN_OPTIONS=detect_leaks=1:strict_init_order=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
buildTree asan PorvendaProcessorTests PorvendaEditorTests PorvendaFormatTests
stepTime "AddressSanitizer build"
runTests asan || failed+=("AddressSanitizer and UndefinedBehaviorSanitizer")
stepTime "AddressSanitizer tests"

export TSAN_OPTIONS=second_deadlock_stack=1
buildTree tsan PorvendaProcessorTests PorvendaFormatTests
stepTime "ThreadSanitizer build"
# The tables of editor sizes at every host scale run on one thread and take
# minutes under ThreadSanitizer; the release and AddressSanitizer runs have them.
runTests tsan -E '^ClapGui\.(TakesTheSizeItReportsAtEveryHostScale|HostSizesNeverStoreARatioAboveSix)$' \
    || failed+=("ThreadSanitizer")
stepTime "ThreadSanitizer tests"

if [ ${#failed[@]} -gt 0 ]; then
    echo "Tests failed under: ${failed[*]}" >&2
    exit 1
fi
