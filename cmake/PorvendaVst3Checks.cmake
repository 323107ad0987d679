# Our checks that the patched framework VST3 client calls (see
# cmake/PorvendaVst3Client.cmake and formats/vst3client/): the trailer behind
# the processor's state block and the host's state streams (1*.patch), and
# the host's processing calls, parameter values and view sizes (2*.patch).
# The VST3 state fuzzer builds them in too.
set(PORVENDA_VST3_CHECK_SOURCES
    formats/Vst3StateTrailer.cpp
    formats/Vst3StateStream.cpp
    formats/Vst3ProcessPieces.cpp
    formats/Vst3ViewSizeLimit.cpp)

target_sources(Porvenda_VST3 PRIVATE ${PORVENDA_VST3_CHECK_SOURCES})
target_include_directories(Porvenda_VST3 PRIVATE "${CMAKE_SOURCE_DIR}/formats")
