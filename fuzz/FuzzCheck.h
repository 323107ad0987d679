#pragma once

#include <cstdio>
#include <cstdlib>

// A property that every input must keep. A broken one is reported with its
// place and ends the run, which libFuzzer records as a crash with the input.
#define FUZZ_CHECK(condition)                                                                  \
    do                                                                                         \
    {                                                                                          \
        if (! (condition))                                                                     \
        {                                                                                      \
            std::fprintf (stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            std::abort();                                                                      \
        }                                                                                      \
    } while (false)
