# The framework's VST3 client, compiled from a copy with our fixes applied.
#
# The client reads the host's state bytes, stream and process data before the
# processor sees any of it, so some of the host-facing checks can only live
# inside it. Each fix is a small patch in formats/vst3client/, applied in name
# order to a copy of the framework's client at configure time; the copy
# replaces the framework's source in the VST3 module. A patch that no longer
# applies stops the configure.
find_program(PORVENDA_PATCH_PROGRAM patch REQUIRED)

set(PORVENDA_VST3_CLIENT_ORIGINAL "${JUCE_MODULES_DIR}/juce_audio_plugin_client")
set(PORVENDA_VST3_CLIENT_COPY "${CMAKE_BINARY_DIR}/vst3client")
file(GLOB PORVENDA_VST3_CLIENT_PATCHES CONFIGURE_DEPENDS "${CMAKE_SOURCE_DIR}/formats/vst3client/*.patch")
list(SORT PORVENDA_VST3_CLIENT_PATCHES)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
    "${PORVENDA_VST3_CLIENT_ORIGINAL}/VST3/juce_VST3_Wrapper.cpp" ${PORVENDA_VST3_CLIENT_PATCHES})

# Patched in a staging folder; the copy the module compiles is replaced only
# when its text changes, so that configuring again rebuilds nothing.
set(porvendaClientStaging "${CMAKE_BINARY_DIR}/vst3client-staging")
file(REMOVE_RECURSE "${porvendaClientStaging}")
file(COPY "${PORVENDA_VST3_CLIENT_ORIGINAL}/VST3"
     "${PORVENDA_VST3_CLIENT_ORIGINAL}/juce_audio_plugin_client_VST3.cpp"
     DESTINATION "${porvendaClientStaging}")
foreach(patch ${PORVENDA_VST3_CLIENT_PATCHES})
    execute_process(
        COMMAND "${PORVENDA_PATCH_PROGRAM}" -p1 --forward --batch --fuzz=0 --no-backup-if-mismatch -i "${patch}"
        WORKING_DIRECTORY "${porvendaClientStaging}"
        RESULT_VARIABLE patchResult
        OUTPUT_VARIABLE patchOutput
        ERROR_VARIABLE patchOutput)
    if(NOT patchResult EQUAL 0)
        message(FATAL_ERROR "${patch} does not apply to the framework's VST3 client:\n${patchOutput}")
    endif()
endforeach()
file(MAKE_DIRECTORY "${PORVENDA_VST3_CLIENT_COPY}/VST3")
foreach(file juce_audio_plugin_client_VST3.cpp VST3/juce_VST3_Wrapper.cpp)
    file(COPY_FILE "${porvendaClientStaging}/${file}" "${PORVENDA_VST3_CLIENT_COPY}/${file}" ONLY_IF_DIFFERENT)
endforeach()
file(REMOVE_RECURSE "${porvendaClientStaging}")

# Swap the framework's client source for the patched copy, wherever the
# framework's VST3 client target lists it.
get_target_property(porvendaClientSources juce_audio_plugin_client_VST3 INTERFACE_SOURCES)
list(TRANSFORM porvendaClientSources
    REPLACE "^.*/juce_audio_plugin_client_VST3\\.cpp$" "${PORVENDA_VST3_CLIENT_COPY}/juce_audio_plugin_client_VST3.cpp")
set_target_properties(juce_audio_plugin_client_VST3 PROPERTIES INTERFACE_SOURCES "${porvendaClientSources}")
# The client includes its neighbours ("../utility/...") by relative path: they
# are found beside the original, so that each header is one file, included once.
set_source_files_properties("${PORVENDA_VST3_CLIENT_COPY}/juce_audio_plugin_client_VST3.cpp"
    PROPERTIES COMPILE_OPTIONS "-iquote;${PORVENDA_VST3_CLIENT_ORIGINAL}/VST3")
