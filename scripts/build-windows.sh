#!/usr/bin/env bash
# Cross-builds the 64-bit Windows modules, Porvenda.vst3 and Porvenda.clap, on
# Debian bookworm with MinGW-w64. Root is needed only while Debian packages
# are missing (scripts/install-deps.sh).
#
# It installs the Debian packages that are missing, builds libpng and
# libjpeg-turbo for Windows from Debian's own source packages (fetched with a
# private apt configuration under build/; the system's apt sources stay as
# they are), cross-builds both modules in release mode, strips them and leaves
# them in build/windows/dist/ together with a zip of the two.
#
# PORVENDA_WINDOWS_TESTS=ON also builds the Windows test programs
# (scripts/test-windows.sh sets it).
set -euo pipefail
cd "$(dirname "$0")/.."

top=$PWD
out=$top/build/windows
deps=$out/deps
dist=$out/dist
jobs=${PORVENDA_JOBS:-4}
host=x86_64-w64-mingw32

started=$SECONDS
elapsed() { echo "== $1: $((SECONDS - started)) s"; started=$SECONDS; }

#-------------------------------------------------------------------------------
# Packages: the Linux build's own, the cross compilers, zlib for the target,
# the source-package tools, and Wine with a virtual display for the tests.
scripts/install-deps.sh \
    g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 libz-mingw-w64-dev \
    dpkg-dev zip wine wine64 xvfb xauth
elapsed "packages"

#-------------------------------------------------------------------------------
# libpng and libjpeg-turbo for the target, static, from Debian's sources.
if [ ! -f "$deps/.complete" ]; then
    rm -rf "$out/apt" "$out/sources" "$deps"
    mkdir -p "$out/apt/lists/partial" "$out/apt/cache/archives/partial" "$out/apt/parts" "$out/sources"

    # deb-src for bookworm from the mirror that the system's own sources use.
    mirror=$(grep -hoE '^(URIs:|deb) +https?://[^ ]+/debian/?( |$)' \
                 /etc/apt/sources.list.d/*.sources /etc/apt/sources.list 2>/dev/null \
             | head -n 1 | awk '{print $2}' || true)
    mirror=${mirror:-http://deb.debian.org/debian}
    echo "deb-src [signed-by=/usr/share/keyrings/debian-archive-keyring.gpg] ${mirror%/} bookworm main" \
        > "$out/apt/sources.list"

    aptPrivate=(
        -o "Dir::Etc::SourceList=$out/apt/sources.list"
        -o "Dir::Etc::SourceParts=$out/apt/parts"
        -o "Dir::State::Lists=$out/apt/lists"
        -o "Dir::Cache=$out/apt/cache"
        -o "Dir::Cache::pkgcache=" -o "Dir::Cache::srcpkgcache="
        # Downloads run as whoever runs this, into folders of theirs.
        -o "APT::Sandbox::User=$(id -un)"
    )
    apt-get "${aptPrivate[@]}" update -qq
    (cd "$out/sources" && apt-get "${aptPrivate[@]}" source -qq libpng1.6 libjpeg-turbo)

    pngSource=$(find "$out/sources" -maxdepth 1 -type d -name 'libpng1.6-*' | head -n 1)
    jpegSource=$(find "$out/sources" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
    crossCMake=(
        -G Ninja
        -DCMAKE_TOOLCHAIN_FILE="$top/cmake/MinGW-w64-x86_64.cmake"
        -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$deps"
    )

    zlibPrefix=/usr/$host
    cmake -S "$pngSource" -B "$out/libpng" "${crossCMake[@]}" \
        -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
        -DPNG_HARDWARE_OPTIMIZATIONS=ON -DSKIP_INSTALL_PROGRAMS=ON -DSKIP_INSTALL_FILES=ON \
        -DZLIB_INCLUDE_DIR="$zlibPrefix/include" -DZLIB_LIBRARY="$zlibPrefix/lib/libz.a" > /dev/null
    cmake --build "$out/libpng" -j "$jobs" > /dev/null
    cmake --install "$out/libpng" > /dev/null

    cmake -S "$jpegSource" -B "$out/libjpeg" "${crossCMake[@]}" \
        -DENABLE_SHARED=OFF -DENABLE_STATIC=ON -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
        -DWITH_JPEG8=OFF -DCMAKE_INSTALL_DOCDIR="$out/libjpeg/doc" \
        -DCMAKE_INSTALL_MANDIR="$out/libjpeg/man" -Wno-dev > /dev/null
    cmake --build "$out/libjpeg" -j "$jobs" > /dev/null
    cmake --install "$out/libjpeg" > /dev/null

    # The framework's JPEG reader defines JPEG_INTERNALS, so jpeglib.h wants
    # jpegint.h too; and it needs libjpeg's own `boolean`, which jconfig.h
    # hides once the Windows headers (rpcndr.h) have been read.
    cp "$jpegSource/jpegint.h" "$deps/include/"
    sed -i -e '/^#ifndef __RPCNDR_H__/,/^#endif/{/^#ifndef __RPCNDR_H__/d;/^#endif/d}' "$deps/include/jconfig.h"
    grep -q '^typedef unsigned char boolean;' "$deps/include/jconfig.h"

    touch "$deps/.complete"
fi
elapsed "libpng and libjpeg-turbo"

#-------------------------------------------------------------------------------
# The modules.
cmake -S . -B "$out/build" -G Ninja \
    -DCMAKE_TOOLCHAIN_FILE="$top/cmake/MinGW-w64-x86_64.cmake" \
    -DCMAKE_BUILD_TYPE=Release \
    -DJUCE_DIR=/usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 \
    -DPORVENDA_WINDOWS_DEPS="$deps" \
    -DPORVENDA_WINDOWS_TESTS="${PORVENDA_WINDOWS_TESTS:-OFF}" > /dev/null
cmake --build "$out/build" -j "$jobs"
elapsed "cross build"

#-------------------------------------------------------------------------------
# Stripped copies for users.
artefacts=$out/build/Porvenda_artefacts/Release
rm -rf "$dist"
mkdir -p "$dist/Porvenda.vst3/Contents/x86_64-win"
$host-strip -o "$dist/Porvenda.vst3/Contents/x86_64-win/Porvenda.vst3" \
    "$artefacts/VST3/Porvenda.vst3/Contents/x86_64-win/Porvenda.vst3"
$host-strip -o "$dist/Porvenda.clap" "$artefacts/CLAP/Porvenda.clap"
(cd "$dist" && zip -q -r -X Porvenda-1.0.3-windows-x64.zip Porvenda.vst3 Porvenda.clap)

ls -l "$dist" "$dist/Porvenda.vst3/Contents/x86_64-win"
elapsed "package"
