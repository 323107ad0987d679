# Tests that load Porvenda.vst3 and Porvenda.clap as a host would.
find_package(X11 REQUIRED)

# The editor tests' main serves here too: a temporary home for the modules'
# editors and an X error handler, as hosts have.
add_executable(PorvendaFormatTests
    tests/editor/EditorTestMain.cpp
    tests/formats/ClapTestHost.cpp
    tests/formats/ClapModuleTests.cpp
    tests/formats/ClapGuiTests.cpp
    tests/formats/ClapEditorChangesTests.cpp
    tests/formats/ClapEditorPaintTests.cpp
    tests/formats/ClapBuiltInEditorTests.cpp
    tests/formats/Vst3ModuleTests.cpp
    tests/formats/Vst3ModuleViewTests.cpp
    tests/formats/Vst3ProcessContractTests.cpp
    tests/formats/Vst3StateTests.cpp
    # The CLAP client once more, built into the test so that it can play the editor.
    ${PORVENDA_CLAP_CLIENT_SOURCES})
porvenda_test_program(PorvendaFormatTests)
target_include_directories(PorvendaFormatTests PRIVATE
    "${CMAKE_SOURCE_DIR}/formats"
    "${CMAKE_SOURCE_DIR}/tests/editor"
    "${CMAKE_SOURCE_DIR}/tests/formats")
target_include_directories(PorvendaFormatTests SYSTEM PRIVATE "${PORVENDA_CLAP_INCLUDE_DIR}")
target_compile_definitions(PorvendaFormatTests PRIVATE
    PORVENDA_CLAP_PATH="$<TARGET_FILE:Porvenda_CLAP>"
    PORVENDA_VST3_PATH="$<TARGET_FILE:Porvenda_VST3>")
target_link_libraries(PorvendaFormatTests PRIVATE GTest::gtest X11::X11 X11::Xtst ${CMAKE_DL_LIBS})
add_dependencies(PorvendaFormatTests Porvenda_CLAP Porvenda_VST3)
# Some open windows on the shared X display: never run them side by side.
gtest_discover_tests(PorvendaFormatTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES RUN_SERIAL TRUE)

# Renders fixed input and automation through a built module; the Windows
# modules' output is compared with this one's (scripts/test-windows.sh).
include(cmake/PorvendaModuleRender.cmake)
