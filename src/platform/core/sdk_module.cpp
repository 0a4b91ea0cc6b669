/*
 * Resolves module handles. A null name gives the main program through dlopen without loading
 * anything. The SDK's own name, compared ignoring case, gives the shared object that holds this
 * file's code, found from the address of a local variable.
 */
#include "platform/core/sdk_module.h"

#include <dlfcn.h>
#include <strings.h>

namespace {

// Anything whose address lies in this library identifies its module.
int moduleMarker;

}  // namespace

HMODULE GetModuleHandleA(const char* moduleName) {
    if (moduleName == nullptr) {
        return reinterpret_cast<HMODULE>(dlopen(nullptr, RTLD_NOW | RTLD_NOLOAD));
    }
    if (strcasecmp(moduleName, tavrin::platform::kSdkModuleName) == 0) {
        return tavrin::platform::sdkModule();
    }
    return nullptr;
}

namespace tavrin::platform {

HMODULE sdkModule() {
    Dl_info info{};
    if (dladdr(&moduleMarker, &info) == 0 || info.dli_fbase == nullptr) {
        return nullptr;
    }
    return reinterpret_cast<HMODULE>(info.dli_fbase);
}

}  // namespace tavrin::platform
