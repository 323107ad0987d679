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
