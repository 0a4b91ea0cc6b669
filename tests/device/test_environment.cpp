// Keeps the device tests away from the user's registry file: the settings
// root of this test program lives in a temporary file.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace {

class PrivateRegistry : public ::testing::Environment {
  public:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("tavrin_device_tests_" + std::to_string(getpid()) + ".reg");
        setenv("TAVRIN_REGISTRY", path_.c_str(), 1);
    }
    void TearDown() override {
        std::error_code ignored;
        std::filesystem::remove(path_, ignored);
        std::filesystem::remove(path_.string() + ".lock", ignored);
    }

  private:
    std::filesystem::path path_;
};

[[maybe_unused]] ::testing::Environment* const kRegistry =
    ::testing::AddGlobalTestEnvironment(new PrivateRegistry);

}  // namespace
