# Tests that load Porvenda.vst3 and Porvenda.clap as a host would.
