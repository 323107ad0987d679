# `cmake --install` copies the plug-ins into the user's plug-in folders,
# .vst3 and .clap under the install prefix: the home folder of whoever
# configured, or the one given as `cmake --install <tree> --prefix "$HOME"`
# (scripts/build-and-install.sh always gives the running user's).
if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND IS_ABSOLUTE "$ENV{HOME}")
    set(CMAKE_INSTALL_PREFIX "$ENV{HOME}" CACHE PATH "Folder that holds .vst3 and .clap" FORCE)
endif()

# The VST3 module is a bundle folder, Porvenda.vst3.
get_target_property(PORVENDA_VST3_BUNDLE Porvenda_VST3 JUCE_PLUGIN_ARTEFACT_FILE)
install(DIRECTORY "${PORVENDA_VST3_BUNDLE}"
        DESTINATION .vst3
        USE_SOURCE_PERMISSIONS)

# The CLAP module is a single file, Porvenda.clap.
install(TARGETS Porvenda_CLAP
        LIBRARY DESTINATION .clap)
