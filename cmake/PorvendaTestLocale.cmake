# A locale whose decimal point is a comma, for the tests that hold number
# reading independent of the process locale. A fresh system may have none
# generated, and generating one system-wide needs root: the tests get their
# own, compiled from the system's locale sources into the build tree and
# found through LOCPATH.
find_program(PORVENDA_LOCALEDEF localedef REQUIRED)
set(PORVENDA_TEST_LOCALES "${CMAKE_BINARY_DIR}/locales")
if(NOT EXISTS "${PORVENDA_TEST_LOCALES}/de_DE.UTF-8/LC_NUMERIC")
    file(MAKE_DIRECTORY "${PORVENDA_TEST_LOCALES}")
    execute_process(
        COMMAND "${PORVENDA_LOCALEDEF}" -i de_DE -f UTF-8 "${PORVENDA_TEST_LOCALES}/de_DE.UTF-8"
        RESULT_VARIABLE localeResult
        OUTPUT_VARIABLE localeOutput
        ERROR_VARIABLE localeOutput)
    # localedef reports warnings with exit status 1 and still writes the locale.
    if(NOT EXISTS "${PORVENDA_TEST_LOCALES}/de_DE.UTF-8/LC_NUMERIC")
        message(FATAL_ERROR "Could not compile the de_DE.UTF-8 test locale (Debian package 'locales'):\n${localeOutput}")
    endif()
endif()
set(PORVENDA_TEST_LOCALE_ENVIRONMENT "LOCPATH=${PORVENDA_TEST_LOCALES}")
