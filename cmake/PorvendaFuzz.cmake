# libFuzzer targets (fuzz/). They live in the AddressSanitizer build
# (scripts/configure-asan.sh): clang, PORVENDA_SANITIZE=address and
# PORVENDA_BUILD_FUZZERS=ON. The shared code (ours and the framework's) is then
# also instrumented for coverage; the tests and modules of that build carry
# the instrumentation without libFuzzer (the sanitizer runtime answers its
# calls), and each fuzzer links libFuzzer's main. Undefined behaviour ends
# the run like a crash does.
if(NOT CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
    message(FATAL_ERROR "The fuzzers need clang (libFuzzer); configure with -DCMAKE_CXX_COMPILER=clang++-14")
endif()

if(NOT PORVENDA_SANITIZE STREQUAL "address")
    message(FATAL_ERROR "The fuzzers are built with AddressSanitizer: configure with -DPORVENDA_SANITIZE=address")
endif()

target_compile_options(Porvenda PUBLIC -fsanitize=fuzzer-no-link)

# The CLAP client with its entry point, which the fuzzer's host opens.
set(PORVENDA_FUZZ_CLAP_SOURCES formats/ClapEntry.cpp ${PORVENDA_CLAP_CLIENT_SOURCES})

add_custom_target(PorvendaFuzzers)

# porvenda_add_fuzzer(<name> <sources>...): fuzz/<name>.cpp plus the given
# sources, seeded from fuzz/corpus/<name>/. Built on demand (PorvendaFuzzers),
# not by the test build that shares this tree.
function(porvenda_add_fuzzer name)
    add_executable(${name} EXCLUDE_FROM_ALL fuzz/${name}.cpp ${ARGN})
    porvenda_use_shared_code(${name})
    target_include_directories(${name} PRIVATE "${CMAKE_SOURCE_DIR}/fuzz" "${CMAKE_SOURCE_DIR}/formats")
    target_include_directories(${name} SYSTEM PRIVATE "${PORVENDA_CLAP_INCLUDE_DIR}")
    target_compile_options(${name} PRIVATE -O1 -fsanitize=fuzzer)
    target_link_options(${name} PRIVATE -fsanitize=fuzzer)
    add_dependencies(PorvendaFuzzers ${name})
endfunction()

porvenda_add_fuzzer(StateFuzzer)
# The CLAP client is built in, and the format tests' host drives it; the
# module path that the host's source also needs is never opened here.
porvenda_add_fuzzer(ClapStateFuzzer ${PORVENDA_FUZZ_CLAP_SOURCES} tests/formats/ClapTestHost.cpp)
porvenda_precompile_headers(ClapStateFuzzer)
target_include_directories(ClapStateFuzzer PRIVATE "${CMAKE_SOURCE_DIR}/tests/formats")
target_compile_definitions(ClapStateFuzzer PRIVATE PORVENDA_CLAP_PATH="")
target_link_libraries(ClapStateFuzzer PRIVATE ${CMAKE_DL_LIBS})
porvenda_add_fuzzer(SettingsFileFuzzer)
porvenda_add_fuzzer(ValueTextFuzzer formats/ClapParameters.cpp)
# The framework's VST3 client as the module builds it, from the patched copy,
# with our state checks; the fuzzer calls its GetPluginFactory directly, and
# the format tests' instance helper never opens the module path it names.
porvenda_add_fuzzer(Vst3StateFuzzer
    "${PORVENDA_VST3_CLIENT_COPY}/juce_audio_plugin_client_VST3.cpp"
    ${PORVENDA_VST3_CHECK_SOURCES})
target_include_directories(Vst3StateFuzzer PRIVATE "${CMAKE_SOURCE_DIR}/tests/formats")
target_compile_definitions(Vst3StateFuzzer PRIVATE PORVENDA_VST3_PATH="")
target_link_libraries(Vst3StateFuzzer PRIVATE ${CMAKE_DL_LIBS})
