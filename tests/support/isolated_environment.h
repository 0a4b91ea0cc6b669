// Test surroundings that keep a test away from the machine: an explicit
// drive table without the host's disks, and a settings file of its own that
// does not exist yet (a first run).
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "platform/registry/registry.h"
#include "platform/storage/drive_table.h"

namespace tavrin::testing {

class IsolatedEnvironment {
  public:
    IsolatedEnvironment() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        directory_ = std::filesystem::temp_directory_path() /
                     ("tavrin-test-" + std::to_string(getpid()) + "-" + name);
        std::filesystem::remove_all(directory_);
        std::filesystem::create_directories(directory_);
        setenv("TAVRIN_REGISTRY", registryPath().c_str(), 1);
        platform::reloadUserRegistry();
        platform::useExplicitDriveTable();
        platform::overrideDiskEnumeration(std::nullopt);
    }
    ~IsolatedEnvironment() {
        platform::reloadUserRegistry();
        std::filesystem::remove_all(directory_);
    }
    IsolatedEnvironment(const IsolatedEnvironment&) = delete;
    IsolatedEnvironment& operator=(const IsolatedEnvironment&) = delete;

    std::string registryPath() const { return (directory_ / "user.reg").string(); }
    const std::filesystem::path& directory() const { return directory_; }

  private:
    std::filesystem::path directory_;
};

}  // namespace tavrin::testing
