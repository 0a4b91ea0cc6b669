// A directory of its own for each test's files, removed afterwards.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace tavrin::fileio::avi_test {

// Each instance owns a directory named from the process id, the test suite and the test, so tests
// and concurrent test processes never share files. It is emptied on construction and removed on
// destruction, and copying is disabled so that only one owner removes it.
class ScratchDirectory {
  public:
    ScratchDirectory() {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = std::string(test->test_suite_name()) + "-" + test->name();
        // Parameterised test names contain '/', which would otherwise turn the name into a nested
        // path.
        for (char& c : name) {
            if (c == '/') {
                c = '_';
            }
        }
        path_ = std::filesystem::temp_directory_path() /
                ("tavrin-avi-" + std::to_string(getpid()) + "-" + name);
        // Clears anything left by an earlier run with the same process id and test.
        std::filesystem::remove_all(path_);
        std::filesystem::create_directories(path_);
    }
    ~ScratchDirectory() { std::filesystem::remove_all(path_); }
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;

    // Only composes a path inside the directory; the file itself is not created.
    std::string file(const std::string& name) const { return (path_ / name).string(); }

  private:
    std::filesystem::path path_;
};

}  // namespace tavrin::fileio::avi_test
