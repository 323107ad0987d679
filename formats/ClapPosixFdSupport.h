#pragma once

#include <clap/plugin.h>

// The CLAP headers that Debian ships (CLAP 1.1.1, from dpf-source) leave out
// the POSIX file-descriptor extension, which CLAP has defined since 1.0. This
// is its binary interface, under our own names: the host watches descriptors
// for the plug-in and calls it back on its main thread when one is ready.

static constexpr const char clapExtPosixFdSupport[] = "clap.posix-fd-support";

enum : uint32_t
{
    clapPosixFdRead = 1u << 0,
    clapPosixFdWrite = 1u << 1,
    clapPosixFdError = 1u << 2
};

extern "C"
{
struct ClapPluginPosixFdSupport
{
    void (CLAP_ABI* onFd) (const clap_plugin_t* plugin, int fd, uint32_t flags);
};

struct ClapHostPosixFdSupport
{
    bool (CLAP_ABI* registerFd) (const clap_host_t* host, int fd, uint32_t flags);
    bool (CLAP_ABI* modifyFd) (const clap_host_t* host, int fd, uint32_t flags);
    bool (CLAP_ABI* unregisterFd) (const clap_host_t* host, int fd);
};
}
