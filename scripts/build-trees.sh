# Sourced by the build and test scripts: how each build tree under build/ is
# configured. Scripts that share a tree configure it the same way, so that no
# script rebuilds what another one built.
#
#   release  the plug-ins alone (scripts/build-and-install.sh)
#   tests    the plug-ins, tests, benchmark and render program, release mode
#            (scripts/test.sh; the Windows comparison reuses its modules)
#   asan     clang with AddressSanitizer and UndefinedBehaviorSanitizer: the
#            tests (scripts/test.sh --sanitize) and the fuzzers
#            (scripts/fuzz.sh) share it
#   tsan     ThreadSanitizer: the processor and format tests

configureTree()
{
    local tree=$1
    local options=(-G Ninja -DCMAKE_BUILD_TYPE=Release)
    case "$tree" in
        release) options+=(-DPORVENDA_BUILD_TESTS=OFF) ;;
        tests) options+=(-DPORVENDA_BUILD_TESTS=ON -DPORVENDA_SANITIZE=) ;;
        asan) options+=(-DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14
                        -DPORVENDA_BUILD_TESTS=ON -DPORVENDA_SANITIZE=address -DPORVENDA_BUILD_FUZZERS=ON) ;;
        tsan) options+=(-DPORVENDA_BUILD_TESTS=ON -DPORVENDA_SANITIZE=thread) ;;
        *) echo "configureTree: unknown build tree '$tree'" >&2; return 2 ;;
    esac
    cmake -S . -B "build/$tree" "${options[@]}" > /dev/null
}

# buildTree TREE [TARGET...]: configure and build (every default target when
# none is named).
buildTree()
{
    local tree=$1
    shift
    configureTree "$tree"
    local targets=()
    [ $# -eq 0 ] || targets=(--target "$@")
    cmake --build "build/$tree" "${targets[@]}"
}

# Prints how long the step since the last call took.
stepStarted=$SECONDS
stepTime()
{
    echo "== $1: $((SECONDS - stepStarted)) s"
    stepStarted=$SECONDS
}
