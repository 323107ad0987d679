# Lets a test, benchmark or format target use the plug-in's shared code, which
# already holds the compiled framework modules, without compiling them again.
function(porvenda_use_shared_code target)
    target_link_libraries(${target} PRIVATE Porvenda)
    target_include_directories(${target} PRIVATE
        $<TARGET_PROPERTY:Porvenda,INCLUDE_DIRECTORIES>)
    target_compile_definitions(${target} PRIVATE
        $<TARGET_PROPERTY:Porvenda,COMPILE_DEFINITIONS>)
    target_compile_options(${target} PRIVATE -ffp-contract=off)
endfunction()

# porvenda_test_program(<target>): a test program on the shared code. Tests
# are compiled far more often than they run for long, so they are optimised
# lightly, and not at all in sanitizer builds; GoogleTest joins the
# precompiled header.
function(porvenda_test_program target)
    porvenda_use_shared_code(${target})
    if(PORVENDA_SANITIZE)
        target_compile_options(${target} PRIVATE -O0)
    else()
        target_compile_options(${target} PRIVATE -O1)
    endif()
    porvenda_precompile_headers(${target} <gtest/gtest.h>)
endfunction()
