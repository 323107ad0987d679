# Sanitizer builds. PORVENDA_SANITIZE=address builds the shared code, both
# modules and the tests with AddressSanitizer and UndefinedBehaviorSanitizer
# (any undefined behaviour ends the program); PORVENDA_SANITIZE=thread with
# ThreadSanitizer. Everything links the shared code, so the options travel
# from there: the modules that the format tests open carry the same sanitizer
# as the test program that opens them.
set(PORVENDA_SANITIZE "" CACHE STRING "Sanitizers for every target: address (with undefined), thread, or empty")
set_property(CACHE PORVENDA_SANITIZE PROPERTY STRINGS "" address thread)

if(PORVENDA_SANITIZE STREQUAL "address")
    set(PORVENDA_SANITIZER_FLAGS -fsanitize=address,undefined -fno-sanitize-recover=undefined)
elseif(PORVENDA_SANITIZE STREQUAL "thread")
    set(PORVENDA_SANITIZER_FLAGS -fsanitize=thread)
elseif(NOT PORVENDA_SANITIZE STREQUAL "")
    message(FATAL_ERROR "PORVENDA_SANITIZE must be address, thread or empty, not '${PORVENDA_SANITIZE}'")
endif()

if(PORVENDA_SANITIZER_FLAGS)
    # Line tables only: enough for a report's stack, at a fraction of the
    # compile time of full debug information.
    target_compile_options(Porvenda PUBLIC ${PORVENDA_SANITIZER_FLAGS} -g1 -fno-omit-frame-pointer)
    target_link_options(Porvenda INTERFACE ${PORVENDA_SANITIZER_FLAGS})

    # What plays audio and reads outside bytes (and is fuzzed) is optimised
    # lightly; the tests themselves (porvenda_test_program) and the
    # framework's window and drawing modules not at all, which compiles them
    # several times faster and checks them the same.
    foreach(target Porvenda Porvenda_VST3 Porvenda_CLAP)
        target_compile_options(${target} PRIVATE -O1)
    endforeach()
    foreach(module juce_events juce_graphics juce_gui_basics juce_gui_extra)
        set_source_files_properties("${JUCE_MODULES_DIR}/${module}/${module}.cpp" PROPERTIES COMPILE_OPTIONS -O0)
    endforeach()

    # clang links the sanitizer runtime into programs only: a module finds it
    # in the test program that opens it, so its references to it stay open.
    if(CMAKE_CXX_COMPILER_ID STREQUAL "Clang")
        target_link_options(Porvenda_VST3 PRIVATE -Wl,-z,undefs)
        target_link_options(Porvenda_CLAP PRIVATE -Wl,-z,undefs)
    endif()
endif()
