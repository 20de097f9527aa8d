// tarvelin-regaddin [-u] <add-in library>
// Loads the library and calls its DllRegisterServer (or, with -u,
// DllUnregisterServer), which enter the add-in in the program's classes hive
// or take it out. The hive is the one of the current user's XDG folders.

#include <dlfcn.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

using EntryPoint = int32_t (*)();

int Usage()
{
    std::fprintf(stderr, "usage: tarvelin-regaddin [-u] <add-in library>\n"
                         "  registers the add-in with Tarvelin; -u removes it again\n");
    return 1;
}

} // namespace

int main(int argc, char** argv)
{
    bool unregister = false;
    const char* library = nullptr;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0 || std::strcmp(argv[i], "--unregister") == 0)
            unregister = true;
        else if (!library && argv[i][0] != '-')
            library = argv[i];
        else
            return Usage();
    }
    if (!library)
        return Usage();

    // An absolute path, so that the library is the named file and never one
    // found through the loader's search path.
    std::error_code ec;
    const std::string path = std::filesystem::absolute(library, ec).string();
    if (ec || !std::filesystem::is_regular_file(path, ec)) {
        std::fprintf(stderr, "tarvelin-regaddin: %s: no such file\n", library);
        return 2;
    }
    void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        std::fprintf(stderr, "tarvelin-regaddin: %s can't be loaded: %s\n", path.c_str(), dlerror());
        return 2;
    }
    const char* entryName = unregister ? "DllUnregisterServer" : "DllRegisterServer";
    auto entry = reinterpret_cast<EntryPoint>(dlsym(handle, entryName));
    if (!entry) {
        std::fprintf(stderr, "tarvelin-regaddin: %s has no %s\n", path.c_str(), entryName);
        dlclose(handle);
        return 3;
    }
    const int32_t hr = entry();
    if (hr < 0) {
        std::fprintf(stderr, "tarvelin-regaddin: %s failed in %s: 0x%08X\n", path.c_str(), entryName,
                     static_cast<uint32_t>(hr));
        dlclose(handle);
        return 4;
    }
    std::printf("%s %s\n", unregister ? "Removed" : "Registered", path.c_str());
    dlclose(handle);
    return 0;
}
