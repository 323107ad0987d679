# The CLAP module: our own thin CLAP client around the shared processor and
# editor, built from the CLAP headers that Debian ships with dpf-source.
