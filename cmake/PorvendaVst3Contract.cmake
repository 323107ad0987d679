# Our checks of what a VST3 host hands the module in processing calls,
# parameter values and view sizes, which the patched framework client calls
# (formats/vst3client/2*.patch).
set(PORVENDA_VST3_CONTRACT_SOURCES
    formats/Vst3ProcessPieces.cpp
    formats/Vst3ViewSizeLimit.cpp)

target_sources(Porvenda_VST3 PRIVATE ${PORVENDA_VST3_CONTRACT_SOURCES})
target_include_directories(Porvenda_VST3 PRIVATE "${CMAKE_CURRENT_SOURCE_DIR}/formats")
