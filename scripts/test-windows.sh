#!/usr/bin/env bash
# Builds the Windows modules and their test programs (scripts/build-windows.sh)
# and tests them here, under Wine with a virtual X display. Root is needed
# only while Debian packages are missing (scripts/install-deps.sh).
#
# - The modules export exactly their entry points and import no MinGW runtime
#   or image-library DLL.
# - The audio engine's tests run as PorvendaWindowsProcessorTests.exe; the
#   CLAP and VST3 module tests, and both editors in Win32 windows, run as
#   PorvendaWindowsTests.exe against the stripped modules in build/windows/dist.
# - Fixed input and automation go through the Windows modules and through the
#   Linux modules; the outputs must agree within renderTolerance.
#
# Every Wine run has a watchdog; the Wine prefix is made afresh under
# build/windows/wine for every run.
set -euo pipefail
cd "$(dirname "$0")/.."

top=$PWD
out=$top/build/windows
dist=$out/dist
bin=$out/build
linux=$top/build/tests
host=x86_64-w64-mingw32

# MinGW's sin and cos differ from glibc's by 1 to 3 ulp for about one
# argument in a thousand. The filter's coefficients follow them and its
# recursion carries the difference on; the output is rounded to float, which
# hides most of it, and where it showed it stayed below 1.1e-6 of full scale.
# A fault in a module (a lost parameter change, a swapped channel, a wrong
# sample rate) shows as differences of 1e-3 and more.
renderTolerance=1e-5

started=$SECONDS
elapsed() { echo "== $1: $((SECONDS - started)) s"; started=$SECONDS; }

if [ "${1:-}" != "--under-xvfb" ]; then
    PORVENDA_WINDOWS_TESTS=ON scripts/build-windows.sh
    started=$SECONDS

    # The Linux modules and render program, for the reference output: those
    # of the release test build (scripts/test.sh), built here if missing.
    source scripts/build-trees.sh
    buildTree tests Porvenda_CLAP Porvenda_VST3 PorvendaModuleRender
    elapsed "Linux reference build"

    exec xvfb-run -a -s "-screen 0 1280x1024x24" "$0" --under-xvfb
fi

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

#-------------------------------------------------------------------------------
# Exports and imports of the modules users get.
check_module() {
    local module=$1 expected=$2 exports imports
    exports=$($host-objdump -p "$module" | sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/p' | sed 1d \
              | grep -oE '\] [A-Za-z_0-9]+' | cut -c3- | sort | tr '\n' ' ')
    imports=$($host-objdump -p "$module" | grep 'DLL Name:' | awk '{print $3}' | tr '\n' ' ')
    echo "$(basename "$module"): exports: $exports"
    echo "$(basename "$module"): imports: $imports"

    [ "$exports" = "$expected " ] || fail "$module exports '$exports', expected '$expected'"

    if echo "$imports" | grep -qiE 'libstdc|libgcc|winpthread|zlib|libpng|libjpeg|libz'; then
        fail "$module needs a runtime or image-library DLL: $imports"
    fi
}

check_module "$dist/Porvenda.clap" "clap_entry"
check_module "$dist/Porvenda.vst3/Contents/x86_64-win/Porvenda.vst3" "ExitDll GetPluginFactory InitDll"
# The VST3 DLL carries a version resource; the CLAP module has none.
versionInfo=$(strings -el "$dist/Porvenda.vst3/Contents/x86_64-win/Porvenda.vst3" \
              | grep -A1 -xE 'CompanyName|FileDescription|ProductName|FileVersion|ProductVersion' | grep -v -- -- | paste -sd ' ')
echo "Porvenda.vst3: version resource: $versionInfo"
[ "$versionInfo" = "CompanyName Hollwen FileDescription Porvenda FileVersion 1.0.3 ProductName Porvenda ProductVersion 1.0.3" ] \
    || fail "the VST3 module's version resource"
! $host-objdump -h "$dist/Porvenda.clap" | grep -q '\.rsrc' || fail "the CLAP module has a resource section"

echo "sizes: $(stat -c '%n %s' "$dist/Porvenda.clap" "$dist/Porvenda.vst3/Contents/x86_64-win/Porvenda.vst3" | sed "s|$dist/||g" | tr '\n' ' ')"

#-------------------------------------------------------------------------------
# A fresh Wine prefix; no Mono or Gecko installers (they would wait for a click).
export WINEPREFIX=$out/wine
export WINEDEBUG=-all
export WINEARCH=win64
export WINEDLLOVERRIDES="mscoree,mshtml="
rm -rf "$WINEPREFIX"
timeout 180 wineboot -i > /dev/null 2>&1 || fail "wineboot"
timeout 60 wineserver -w || true
elapsed "Wine prefix"

run_wine() {
    local seconds=$1
    shift
    timeout -k 10 "$seconds" wine "$@"
}

#-------------------------------------------------------------------------------
# The audio engine's tests. One is left out: it holds our number reading to
# juce::String::getDoubleValue, which JUCE 7.0.5 built with MinGW computes with
# its own, less exact fallback (no strtold_l there); our reading is the same
# as on Linux and is checked by the other NumberText tests.
run_wine 300 "$bin/PorvendaWindowsProcessorTests.exe" --gtest_brief=1 \
    --gtest_filter=-NumberText.NumbersReadAsTheFrameworkReadsThem || fail "PorvendaWindowsProcessorTests.exe"
elapsed "Windows audio engine tests"

# The module tests and the editors, against the stripped modules.
(cd "$dist" && run_wine 300 "$bin/PorvendaWindowsTests.exe" --gtest_brief=1) || fail "PorvendaWindowsTests.exe"

settings=$WINEPREFIX/drive_c/users/$(whoami)/AppData/Roaming/Hollwen/Porvenda/settings.json
[ -f "$settings" ] && echo "settings file: ${settings#$out/}: $(cat "$settings")" \
    || fail "no settings file in the roaming application data"
elapsed "Windows module tests"

#-------------------------------------------------------------------------------
# The same input and automation through the Windows and the Linux modules.
renders=$out/renders
rm -rf "$renders"
mkdir -p "$renders"
"$linux/PorvendaModuleRender" clap "$linux/Porvenda_artefacts/Release/CLAP/Porvenda.clap" "$renders/linux-clap.f32"
"$linux/PorvendaModuleRender" vst3 \
    "$linux/Porvenda_artefacts/Release/VST3/Porvenda.vst3/Contents/x86_64-linux/Porvenda.so" "$renders/linux-vst3.f32"

(cd "$dist" && run_wine 120 "$bin/PorvendaModuleRender.exe" clap ./Porvenda.clap windows-clap.f32 \
    && run_wine 120 "$bin/PorvendaModuleRender.exe" vst3 ./Porvenda.vst3/Contents/x86_64-win/Porvenda.vst3 windows-vst3.f32 \
    && mv windows-clap.f32 windows-vst3.f32 "$renders/") || fail "rendering under Wine"

for format in clap vst3; do
    "$linux/PorvendaModuleRender" compare "$renders/linux-$format.f32" "$renders/windows-$format.f32" "$renderTolerance" \
        || fail "the Windows $format module's output differs from the Linux module's"
done
elapsed "output comparison"

timeout 30 wineserver -k || true

if [ "$failures" -gt 0 ]; then
    echo "$failures Windows check(s) failed"
    exit 1
fi
echo "Windows modules: all checks passed"
