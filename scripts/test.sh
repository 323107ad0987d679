#!/usr/bin/env bash
# Installs what is missing, builds the plug-ins, the tests and the benchmarks,
# and runs every test. Editor tests open windows, so everything runs under a
# virtual X display.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/tests -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORVENDA_BUILD_TESTS=ON
cmake --build build/tests
cd build/tests
xvfb-run -a -s "-screen 0 1280x1024x24" ctest --output-on-failure --timeout 600
