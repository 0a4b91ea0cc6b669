/*
 * Finds the display module beside the file this code was loaded from, or at the path given in
 * TAVRIN_DISPLAY_MODULE, and loads it with dlopen, asking its entry symbol for the presenter table
 * of this library's version. A single process-wide record, guarded by its mutex, holds the handle,
 * the path it was loaded from and the table. loadDisplayModule reuses the table while the path
 * stays the same and reloads when it changes or the last try failed. unloadDisplayModule closes
 * the module and marks the record so that later loads return null.
 */
#include "platform/windows/display_module.h"

#include <dlfcn.h>
#include <link.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <mutex>

namespace tavrin::platform {

namespace {

// Anything whose address lies in this library finds its file.
int moduleMarker;

// api is non-null only while handle is open and the module's entry returned a table; unloaded
// never goes back to false.
struct LoadedModule {
    std::mutex mutex;
    void* handle = nullptr;
    std::string path;
    const TavrinPresenterApi* api = nullptr;
    bool unloaded = false;
};

LoadedModule& loaded() {
    // Never deleted, so calls made while other statics are being destroyed still find a live
    // record and mutex.
    static LoadedModule* module = new LoadedModule;  // used until the process ends
    return *module;
}

// The file this code was loaded from: the library, or the program when the
// library's archive is linked into it.
std::string ownFile() {
    Dl_info info{};
    link_map* own = nullptr;
    // With RTLD_DL_LINKMAP, dladdr1 also yields the link map of the object that contains
    // moduleMarker.
    if (dladdr1(&moduleMarker, &info, reinterpret_cast<void**>(&own), RTLD_DL_LINKMAP) == 0 ||
        own == nullptr) {
        return {};
    }
    // An absolute name is the loaded library's own path and is returned as it stands.
    if (own->l_name != nullptr && own->l_name[0] == '/') {
        return own->l_name;
    }
    // The program's own link map, taken from dlopen(nullptr), tells apart the case where the
    // marker lies in the executable itself.
    link_map* program = nullptr;
    if (void* self = dlopen(nullptr, RTLD_LAZY | RTLD_NOLOAD)) {
        dlinfo(self, RTLD_DI_LINKMAP, &program);
        dlclose(self);
    }
    if (own == program || own->l_name == nullptr || own->l_name[0] == '\0') {
        char path[4096];
        // readlink does not terminate the buffer, so only length bytes are used; a failure (-1)
        // gives an empty string.
        const ssize_t length = readlink("/proc/self/exe", path, sizeof path - 1);
        return length > 0 ? std::string(path, static_cast<size_t>(length)) : std::string();
    }
    // A relative name is made absolute; when realpath fails, the name is kept as given.
    char* resolved = realpath(own->l_name, nullptr);
    std::string result = resolved != nullptr ? resolved : own->l_name;
    free(resolved);
    return result;
}

}  // namespace

// Example: DISPLAY=":0" with TAVRIN_DISPLAY unset gives true; an empty DISPLAY gives false; any
// TAVRIN_DISPLAY other than exactly "off" leaves the display on.
bool displayWanted() {
    const char* display = std::getenv("DISPLAY");
    const char* choice = std::getenv("TAVRIN_DISPLAY");
    return display != nullptr && display[0] != '\0' &&
           (choice == nullptr || std::strcmp(choice, "off") != 0);
}

std::string displayModulePath() {
    if (const char* path = std::getenv("TAVRIN_DISPLAY_MODULE");
        path != nullptr && path[0] != '\0') {
        return path;
    }
    const std::string own = ownFile();
    const size_t slash = own.rfind('/');
    // Example: own file "/opt/app/lib/libx.so" gives "/opt/app/lib/" plus the module name; when
    // the own file is unknown, the bare name leaves the search to dlopen.
    return slash == std::string::npos ? std::string(kDisplayModuleName)
                                      : own.substr(0, slash + 1) + kDisplayModuleName;
}

const TavrinPresenterApi* loadDisplayModule() {
    LoadedModule& module = loaded();
    std::lock_guard lock(module.mutex);
    const std::string path = displayModulePath();
    // The path is recomputed on every call, so a changed environment variable leads to a reload;
    // after unloadDisplayModule this always returns null.
    if (module.unloaded || (module.api != nullptr && module.path == path)) {
        return module.api;
    }
    // Another file asked for, or a first try that failed: (re)load.
    if (module.handle != nullptr) {
        dlclose(module.handle);
    }
    module.api = nullptr;
    module.path = path;
    // RTLD_NOW resolves every symbol here, so a module that lacks one fails now rather than at its
    // first call.
    module.handle = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module.handle == nullptr) {
        // Clears the stored error so that a later dlerror call does not report this one.
        dlerror();  // the reason is not reported anywhere
        return nullptr;
    }
    const auto entry =
        reinterpret_cast<TavrinPresenterEntry>(dlsym(module.handle, TAVRIN_PRESENTER_ENTRY));
    module.api = entry != nullptr ? entry(TAVRIN_PRESENTER_VERSION) : nullptr;
    // A module without a usable table is closed; api stays null, so the next call tries again.
    if (module.api == nullptr) {
        dlclose(module.handle);
        module.handle = nullptr;
    }
    return module.api;
}

void unloadDisplayModule() {
    LoadedModule& module = loaded();
    std::lock_guard lock(module.mutex);
    if (module.handle != nullptr) {
        dlclose(module.handle);
    }
    module.handle = nullptr;
    module.api = nullptr;
    module.unloaded = true;
}

}  // namespace tavrin::platform
