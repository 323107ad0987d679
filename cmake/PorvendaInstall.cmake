# `cmake --install` copies the plug-ins into the user's plug-in folders.

# The VST3 module is a bundle folder, Porvenda.vst3.
get_target_property(PORVENDA_VST3_BUNDLE Porvenda_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
install(DIRECTORY "${PORVENDA_VST3_BUNDLE}"
        DESTINATION "$ENV{HOME}/.vst3"
        USE_SOURCE_PERMISSIONS)

# The CLAP module is a single file, Porvenda.clap.
install(TARGETS Porvenda_CLAP
        LIBRARY DESTINATION "$ENV{HOME}/.clap")
