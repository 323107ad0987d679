#!/usr/bin/env bash
# Installs the Debian packages that building and testing Porvenda needs, and
# any further packages named as arguments, skipping those already present.
# Run as root.
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config ccache patch
    juce-modules-source dpf-source nlohmann-json3-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxcomposite-dev
    libgtest-dev libbenchmark-dev xvfb xauth
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

apt-get update -qq
if [ ${#missing[@]} -gt 0 ]; then
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
