# The CLAP module: our own thin CLAP client around the shared processor and
# editor, built from the CLAP headers that Debian ships with dpf-source.
find_path(PORVENDA_CLAP_INCLUDE_DIR clap/entry.h
    PATHS /usr/share/dpf/distrho/src
    NO_DEFAULT_PATH
    REQUIRED)

add_library(Porvenda_CLAP MODULE
    formats/ClapEntry.cpp
    formats/ClapPlugin.cpp
    formats/ClapAudioPorts.cpp
    formats/ClapParameters.cpp
    formats/ClapMessageLoop.cpp
    formats/ClapEditorHost.cpp)
porvenda_use_shared_code(Porvenda_CLAP)
target_include_directories(Porvenda_CLAP SYSTEM PRIVATE "${PORVENDA_CLAP_INCLUDE_DIR}")
target_link_libraries(Porvenda_CLAP PRIVATE juce::juce_recommended_warning_flags)

# One shared object named Porvenda.clap that shows hosts nothing but clap_entry.
set_target_properties(Porvenda_CLAP PROPERTIES
    OUTPUT_NAME Porvenda
    PREFIX ""
    SUFFIX ".clap"
    LIBRARY_OUTPUT_DIRECTORY "${CMAKE_BINARY_DIR}/Porvenda_artefacts/$<CONFIG>/CLAP"
    LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/formats/ClapExports.map")
target_link_options(Porvenda_CLAP PRIVATE
    "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/formats/ClapExports.map"
    -Wl,--no-undefined)

# The VST3 module likewise exports only its entry points.
set_property(TARGET Porvenda_VST3 APPEND PROPERTY
    LINK_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/formats/Vst3Exports.map")
target_link_options(Porvenda_VST3 PRIVATE
    "-Wl,--version-script=${CMAKE_CURRENT_SOURCE_DIR}/formats/Vst3Exports.map")
