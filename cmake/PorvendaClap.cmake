# The CLAP module: our own thin CLAP client around the shared processor and
# editor, built from the CLAP headers that Debian ships with dpf-source.
find_path(PORVENDA_CLAP_INCLUDE_DIR clap/entry.h
    PATHS /usr/share/dpf/distrho/src
    NO_DEFAULT_PATH
    NO_CMAKE_FIND_ROOT_PATH
    REQUIRED)

# How JUCE's messages reach the editor, and the host's windows, differ between
# the systems.
if(WIN32)
    set(PORVENDA_CLAP_PLATFORM_SOURCES formats/ClapMessageLoopWindows.cpp formats/ClapParentWindowWindows.cpp)
else()
    set(PORVENDA_CLAP_PLATFORM_SOURCES formats/ClapMessageLoopLinux.cpp formats/ClapParentWindowLinux.cpp)
endif()

# The client without its entry point: the format tests and the fuzzers build
# it in too.
set(PORVENDA_CLAP_CLIENT_SOURCES
    formats/ClapPlugin.cpp
    formats/ClapAudioPorts.cpp
    formats/ClapParameters.cpp
    ${PORVENDA_CLAP_PLATFORM_SOURCES}
    formats/ClapEditorHost.cpp)

add_library(Porvenda_CLAP MODULE formats/ClapEntry.cpp ${PORVENDA_CLAP_CLIENT_SOURCES})
porvenda_use_shared_code(Porvenda_CLAP)
target_include_directories(Porvenda_CLAP SYSTEM PRIVATE "${PORVENDA_CLAP_INCLUDE_DIR}")
target_link_libraries(Porvenda_CLAP PRIVATE juce::juce_recommended_warning_flags)
porvenda_precompile_headers(Porvenda_CLAP)
# These reach the framework's X display, which its headers declare only when
# asked before they are read: they cannot start from the precompiled header.
set_source_files_properties(
    formats/ClapMessageLoopLinux.cpp formats/ClapParentWindowLinux.cpp tests/formats/ClapBuiltInEditorTests.cpp
    PROPERTIES SKIP_PRECOMPILE_HEADERS ON)

# One shared object named Porvenda.clap that shows hosts nothing but clap_entry.
set_target_properties(Porvenda_CLAP PROPERTIES
    OUTPUT_NAME Porvenda
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Porvenda_artefacts/$<CONFIG>/CLAP")
target_link_options(Porvenda_CLAP PRIVATE -Wl,--no-undefined)

# A Windows DLL exports only what is marked for export; on Linux version
# scripts hide the rest.
if(NOT WIN32)
    set_property(TARGET Porvenda_CLAP APPEND PROPERTY
        LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/formats/ClapExports.map")
    target_link_options(Porvenda_CLAP PRIVATE
        "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/formats/ClapExports.map")

    # The VST3 module likewise exports only its entry points.
    set_property(TARGET Porvenda_VST3 APPEND PROPERTY
        LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/formats/Vst3Exports.map")
    target_link_options(Porvenda_VST3 PRIVATE
        "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/formats/Vst3Exports.map")
endif()
