# The 64-bit Windows modules, cross-built with MinGW-w64 (scripts/build-windows.sh).

# Debian's framework package leaves out its bundled image libraries: the
# framework's image code uses libpng and libjpeg-turbo built for the target
# (PORVENDA_WINDOWS_DEPS) and MinGW's zlib, all static.
set(PORVENDA_WINDOWS_DEPS "" CACHE PATH "Prefix of libpng and libjpeg built for Windows")
foreach(file include/png.h include/jpeglib.h include/jpegint.h lib/libpng16.a lib/libjpeg.a)
    if(NOT EXISTS "${PORVENDA_WINDOWS_DEPS}/${file}")
        message(FATAL_ERROR "${file} is missing under PORVENDA_WINDOWS_DEPS (${PORVENDA_WINDOWS_DEPS})")
    endif()
endforeach()

target_include_directories(Porvenda PRIVATE "${PORVENDA_WINDOWS_DEPS}/include")
# zlib by its plain name, as the framework's own module links it.
target_link_libraries(Porvenda PUBLIC
    "${PORVENDA_WINDOWS_DEPS}/lib/libpng16.a" "${PORVENDA_WINDOWS_DEPS}/lib/libjpeg.a" z)

# Hosts load a plug-in DLL from their own folder's point of view: the MinGW
# runtime and zlib go inside the modules, not beside them.
target_link_options(Porvenda INTERFACE -static -static-libgcc -static-libstdc++)

# The VST3 DLL's version resource (company, description, product, version),
# which the framework's CMake gives only to applications.
_juce_add_resources_rc(Porvenda Porvenda_VST3)

option(PORVENDA_WINDOWS_TESTS "Build the Windows test programs (run under Wine)" OFF)
if(PORVENDA_WINDOWS_TESTS)
    include(cmake/PorvendaWindowsTests.cmake)
endif()
