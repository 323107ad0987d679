# Every source of ours includes the framework's module headers, which take
# longer to parse than most of our files take to compile: each target parses
# them once, into a precompiled header, instead of once per file.
set(PORVENDA_PRECOMPILED_HEADERS
    <juce_audio_processors/juce_audio_processors.h>
    <juce_gui_basics/juce_gui_basics.h>
    <algorithm> <cmath> <cstring> <memory> <string> <vector>)

# The framework's own module sources, compiled into the shared code, set
# their configuration up before including anything: they never take it.
file(GLOB porvendaFrameworkSources
    "${JUCE_MODULES_DIR}/*/*.cpp" "${JUCE_MODULES_DIR}/*/*.mm"
    "${PORVENDA_VST3_CLIENT_COPY}/*.cpp")
set_source_files_properties(${porvendaFrameworkSources} PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

# porvenda_precompile_headers(<target> [<extra header>...])
function(porvenda_precompile_headers target)
    target_precompile_headers(${target} PRIVATE ${PORVENDA_PRECOMPILED_HEADERS} ${ARGN})
endfunction()
