// A settings file of the benchmark's own, in a fresh folder, for the life of
// the object: a benchmark never reads or changes the user's settings.
#pragma once

#include <stdlib.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "platform/registry/registry.h"

namespace tavrin::bench {

class IsolatedRegistry {
  public:
    IsolatedRegistry() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavrin-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) {
            directory_ = pattern;
        }
        setenv("TAVRIN_REGISTRY", (directory_ / "user.reg").c_str(), 1);
        tavrin::platform::reloadUserRegistry();
    }
    ~IsolatedRegistry() {
        tavrin::platform::reloadUserRegistry();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }
    IsolatedRegistry(const IsolatedRegistry&) = delete;
    IsolatedRegistry& operator=(const IsolatedRegistry&) = delete;

  private:
    std::filesystem::path directory_;
};

}  // namespace tavrin::bench
