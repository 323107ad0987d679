find_package(GTest REQUIRED)
include(GoogleTest)

# Audio engine tests: no display needed.
file(GLOB PORVENDA_PROCESSOR_TESTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/processor/*.cpp")
add_executable(PorvendaProcessorTests ${PORVENDA_PROCESSOR_TESTS})
porvenda_test_program(PorvendaProcessorTests)
target_link_libraries(PorvendaProcessorTests PRIVATE GTest::gtest GTest::gtest_main)
include(cmake/PorvendaTestLocale.cmake)
gtest_discover_tests(PorvendaProcessorTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
    PROPERTIES ENVIRONMENT "${PORVENDA_TEST_LOCALE_ENVIRONMENT}")

# Editor tests: they open windows, so ctest runs under a virtual X display.
# tests/editor brings its own main, which prepares the display and the
# message thread before the tests run.
# The ThreadSanitizer build leaves them out: it checks the audio engine and the
# modules as hosts drive them.
file(GLOB PORVENDA_EDITOR_TESTS CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/tests/editor/*.cpp")
if(PORVENDA_EDITOR_TESTS AND NOT PORVENDA_SANITIZE STREQUAL "thread")
    find_package(X11 REQUIRED)
    add_executable(PorvendaEditorTests ${PORVENDA_EDITOR_TESTS})
    porvenda_test_program(PorvendaEditorTests)
    target_link_libraries(PorvendaEditorTests PRIVATE GTest::gtest X11::X11 PorvendaResources)
    # They share one X display and move its real pointer: never run them side by side.
    gtest_discover_tests(PorvendaEditorTests DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120
        PROPERTIES RUN_SERIAL TRUE)
endif()

# Tests that load the built modules the way hosts do.
include(cmake/PorvendaFormatTests.cmake)
