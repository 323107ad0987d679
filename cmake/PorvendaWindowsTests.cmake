# Windows test programs, statically linked .exe files run under Wine
# (scripts/test-windows.sh): the audio engine's tests, the CLAP and VST3
# module tests that hold on every system, the editors in Win32 windows, and
# the render program whose output is compared with the Linux modules'.

# GoogleTest from Debian's own source package (googletest).
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
add_subdirectory(/usr/src/googletest "${CMAKE_BINARY_DIR}/googletest" EXCLUDE_FROM_ALL)

add_executable(PorvendaWindowsTests
    tests/formats/WindowsTestMain.cpp
    tests/formats/ClapTestHost.cpp
    tests/formats/ClapModuleTests.cpp
    tests/formats/Vst3ModuleTests.cpp
    tests/formats/Vst3StateTests.cpp
    tests/formats/WindowsEditorTests.cpp)
porvenda_test_program(PorvendaWindowsTests)
target_include_directories(PorvendaWindowsTests PRIVATE
    "${CMAKE_SOURCE_DIR}/formats" "${CMAKE_SOURCE_DIR}/tests/formats" "${CMAKE_SOURCE_DIR}/tests/editor")
target_include_directories(PorvendaWindowsTests SYSTEM PRIVATE "${PORVENDA_CLAP_INCLUDE_DIR}")
# The modules are found in the working folder: the stripped ones of dist/.
target_compile_definitions(PorvendaWindowsTests PRIVATE
    PORVENDA_CLAP_PATH="./Porvenda.clap"
    PORVENDA_VST3_PATH="./Porvenda.vst3/Contents/x86_64-win/Porvenda.vst3")
target_link_libraries(PorvendaWindowsTests PRIVATE gtest)
add_dependencies(PorvendaWindowsTests Porvenda_CLAP Porvenda_VST3)

# The audio engine's tests, with the C runtime that the modules use.
file(GLOB PORVENDA_PROCESSOR_TESTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/processor/*.cpp")
add_executable(PorvendaWindowsProcessorTests ${PORVENDA_PROCESSOR_TESTS})
porvenda_test_program(PorvendaWindowsProcessorTests)
target_link_libraries(PorvendaWindowsProcessorTests PRIVATE gtest gtest_main)

include(cmake/PorvendaModuleRender.cmake)
