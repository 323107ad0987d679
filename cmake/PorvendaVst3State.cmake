# Our checks on the VST3 state that the patched client calls (see
# cmake/PorvendaVst3Client.cmake): the trailer behind the processor's block and
# the host's streams. The format tests and the fuzzers build them in too.
set(PORVENDA_VST3_STATE_SOURCES
    formats/Vst3StateTrailer.cpp
    formats/Vst3StateStream.cpp)

target_sources(Porvenda_VST3 PRIVATE ${PORVENDA_VST3_STATE_SOURCES})
target_include_directories(Porvenda_VST3 PRIVATE "${CMAKE_SOURCE_DIR}/formats")
