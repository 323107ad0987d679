#!/usr/bin/env bash
# Installs what is missing, builds both plug-ins in release mode (build/release)
# and copies them into the plug-in folders of the user who runs it:
# ~/.vst3/Porvenda.vst3 and ~/.clap/Porvenda.clap.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/build-trees.sh

if [[ "${HOME:-}" != /* ]] || [ ! -d "$HOME" ]; then
    echo "HOME ('${HOME:-}') is not a folder: nowhere to install the plug-ins" >&2
    exit 1
fi

scripts/install-deps.sh
buildTree release
cmake --install build/release --prefix "$HOME"
