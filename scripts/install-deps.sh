#!/usr/bin/env bash
# Installs the Debian packages that building and testing Porvenda needs, and
# any further packages named as arguments, when some of them are missing.
#
# With every package present it changes nothing and needs no root: the build
# and test scripts then run as a normal user. Otherwise run it as root; it
# waits for another apt or dpkg (unattended upgrades, a second build) to
# finish, for up to PORVENDA_APT_WAIT seconds (default 900).
set -euo pipefail

packages=(
    g++ cmake ninja-build pkg-config ccache patch locales
    juce-modules-source dpf-source nlohmann-json3-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxext-dev libxrandr-dev
    libxinerama-dev libxcursor-dev libxcomposite-dev libxtst-dev
    libgtest-dev libbenchmark-dev xvfb xauth
    "$@"
)

missing=()
for package in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$package")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    echo "These Debian packages are missing: ${missing[*]}" >&2
    echo "Install them as root, for example: sudo $0 $*" >&2
    exit 1
fi

wait=${PORVENDA_APT_WAIT:-900}
deadline=$((SECONDS + wait))

# apt-get waits for dpkg's own lock when told to, but not for the package
# lists' or the download cache's: those are retried here while another apt
# holds them.
apt() {
    local output status
    while true; do
        status=0
        output=$(DEBIAN_FRONTEND=noninteractive apt-get -o DPkg::Lock::Timeout="$wait" "$@" 2>&1) || status=$?
        if [ $status -eq 0 ]; then
            return 0
        fi
        if ! grep -qE "Could not get lock|Unable to lock|Unable to acquire the dpkg frontend lock" <<< "$output" \
            || [ $SECONDS -ge $deadline ]; then
            echo "$output" >&2
            return $status
        fi
        echo "apt-get $1: waiting for another package manager to finish" >&2
        sleep 5
    done
}

apt update -qq
apt install -y -qq --no-install-recommends "${missing[@]}"
