// Keeps every test of this program away from the machine's disks and the
// user's settings: an explicit drive table and a private registry file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/drive_table.h"
#include "platform/registry.h"

namespace {

class PrivatePlatform : public ::testing::Environment {
  public:
    void SetUp() override {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "tavrin_platform_env_XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            dir_ = pattern;
        }
        ::setenv("TAVRIN_REGISTRY", (dir_ / "user.reg").c_str(), 1);
        ::unsetenv("TAVRIN_DRIVES");
        ::unsetenv("TAVRIN_SIM_CAMERAS");
        tavrin::platform::useExplicitDriveTable();
        tavrin::platform::reloadUserRegistry();
    }
    void TearDown() override {
        tavrin::platform::reloadUserRegistry();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

  private:
    std::filesystem::path dir_;
};

[[maybe_unused]] ::testing::Environment* const kPlatform =
    ::testing::AddGlobalTestEnvironment(new PrivatePlatform);

}  // namespace
