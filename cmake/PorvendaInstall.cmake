# `cmake --install` copies the plug-ins into the user's plug-in folders.
get_target_property(PORVENDA_VST3_DIR Porvenda_VST3 LIBRARY_OUTPUT_DIRECTORY)
install(DIRECTORY "${PORVENDA_VST3_DIR}/Porvenda.vst3"
        DESTINATION "$ENV{HOME}/.vst3"
        USE_SOURCE_PERMISSIONS)
