#pragma once

// Opens a plug-in module and finds its exported symbols the way hosts do on
// each system: dlopen on Linux, LoadLibrary on Windows. Modules stay loaded
// for the rest of the process unless close() is called.
#if defined (_WIN32)
 #ifndef NOMINMAX
  #define NOMINMAX
 #endif
 #include <windows.h>
#else
 #include <dlfcn.h>
#endif

#include <stdexcept>
#include <string>

class ModuleLibrary
{
public:
    explicit ModuleLibrary (const std::string& path)
    {
       #if defined (_WIN32)
        handle = LoadLibraryA (path.c_str());
        if (handle == nullptr)
            throw std::runtime_error ("cannot open " + path + ": error " + std::to_string (GetLastError()));
       #else
        handle = dlopen (path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            throw std::runtime_error ("cannot open " + path + ": " + dlerror());
       #endif
    }

    template <typename Pointer>
    Pointer symbol (const char* name) const
    {
       #if defined (_WIN32)
        return reinterpret_cast<Pointer> (reinterpret_cast<void*> (GetProcAddress (handle, name)));
       #else
        return reinterpret_cast<Pointer> (dlsym (handle, name));
       #endif
    }

    void* nativeHandle() const noexcept { return (void*) handle; }

    void close()
    {
       #if defined (_WIN32)
        FreeLibrary (handle);
       #else
        dlclose (handle);
       #endif
    }

private:
   #if defined (_WIN32)
    HMODULE handle = nullptr;
   #else
    void* handle = nullptr;
   #endif
};

// The VST3 module's own entry and exit calls, named differently per system.
inline bool enterVst3Module (const ModuleLibrary& module)
{
   #if defined (_WIN32)
    auto entry = module.symbol<bool (*)()> ("InitDll");
    return entry != nullptr && entry();
   #else
    auto entry = module.symbol<bool (*) (void*)> ("ModuleEntry");
    return entry != nullptr && entry (module.nativeHandle());
   #endif
}

inline void exitVst3Module (const ModuleLibrary& module)
{
   #if defined (_WIN32)
    if (auto exit = module.symbol<bool (*)()> ("ExitDll"))
   #else
    if (auto exit = module.symbol<bool (*)()> ("ModuleExit"))
   #endif
        exit();
}
