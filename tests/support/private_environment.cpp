// Linked into every test program: keeps all of its tests away from the
// machine's disks and the user's settings. The drive table holds only the
// drives a test attaches, and the settings live in a private file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/registry.h"
#include "platform/storage/drive_table.h"

namespace {

class PrivateEnvironment : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavrin_tests_XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            directory_ = pattern;
        }
        ::setenv("TAVRIN_REGISTRY", (directory_ / "user.reg").c_str(), 1);
        ::unsetenv("TAVRIN_DRIVES");
        ::unsetenv("TAVRIN_SIM_CAMERAS");
        tavrin::platform::useExplicitDriveTable();
        tavrin::platform::reloadUserRegistry();
    }
    void TearDown() override {
        tavrin::platform::reloadUserRegistry();
        std::error_code ignored;
        std::filesystem::remove_all(directory_, ignored);
    }

  private:
    std::filesystem::path directory_;
};

[[maybe_unused]] ::testing::Environment* const kPrivateEnvironment =
    ::testing::AddGlobalTestEnvironment(new PrivateEnvironment);

}  // namespace
