# Sanitizer builds. PORVENDA_SANITIZE=address builds the shared code, both
# modules, the tests and the benchmarks with AddressSanitizer and
# UndefinedBehaviorSanitizer (any undefined behaviour ends the program);
# PORVENDA_SANITIZE=thread with ThreadSanitizer. Everything links the shared
# code, so the options travel from there: the modules that the format tests
# open carry the same sanitizer as the test program that opens them.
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
    target_compile_options(Porvenda PUBLIC ${PORVENDA_SANITIZER_FLAGS} -fno-omit-frame-pointer -g)
    target_link_options(Porvenda INTERFACE ${PORVENDA_SANITIZER_FLAGS})
endif()
