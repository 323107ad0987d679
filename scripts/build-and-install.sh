#!/usr/bin/env bash
# Installs what is missing, builds both plug-ins in release mode and copies
# them to ~/.vst3 and ~/.clap.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPORVENDA_BUILD_TESTS=OFF
cmake --build build/release
cmake --install build/release
