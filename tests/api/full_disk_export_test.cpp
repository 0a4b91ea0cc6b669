// Files on a disk that has run out of room, through the exports: a still
// image that cannot be written leaves no file and spares the one it would
// replace; a recording whose header cannot be written leaves no file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "TavrinSdk.h"
#include "fileio/file_size_limit.h"
#include "session/session_fixture.h"
#include "support/still_file_readers.h"

namespace tavrin::testing {
namespace {

using fileio::testing::FileSizeLimit;

// What the process writes to its standard error stream meanwhile. A pipe,
// not a file, so that a lowered file size limit cannot swallow it.
class StderrCapture {
  public:
    StderrCapture() {
        if (::pipe2(pipe_, O_CLOEXEC) == 0) {
            saved_ = ::dup(STDERR_FILENO);
            ::dup2(pipe_[1], STDERR_FILENO);
        }
    }
    ~StderrCapture() { finish(); }
    StderrCapture(const StderrCapture&) = delete;
    StderrCapture& operator=(const StderrCapture&) = delete;

    std::string finish() {
        if (saved_ >= 0) {
            ::dup2(saved_, STDERR_FILENO);
            ::close(saved_);
            ::close(pipe_[1]);
            saved_ = -1;
            char buffer[4096];
            for (ssize_t n; (n = ::read(pipe_[0], buffer, sizeof buffer)) > 0;) {
                text_.append(buffer, static_cast<size_t>(n));
            }
            ::close(pipe_[0]);
        }
        return text_;
    }

  private:
    int pipe_[2] = {-1, -1};
    int saved_ = -1;
    std::string text_;
};

class FullDiskExport : public SessionTest {
  protected:
    std::string path(const std::string& name) const {
        return (environment_.directory() / name).string();
    }
    // The names in the test's folder other than the settings files.
    std::vector<std::string> filesLeft() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(environment_.directory())) {
            const std::string name = entry.path().filename().string();
            if (name.rfind("user.reg", 0) != 0) {
                names.push_back(name);
            }
        }
        return names;
    }
};

TEST_F(FullDiskExport, TiffWithoutRoomLeavesNoFileAndSparesTheOldOne) {
    attachCamera();
    open();
    ASSERT_EQ(Tavrin_SetColorMode(handle_, 24), 1);
    std::vector<uint8_t> frame(656 * 494 * 3);
    ASSERT_EQ(Tavrin_SnapShot(handle_, frame.data(), static_cast<int32_t>(frame.size()), 1), 1);
    clearErrors();
    const std::string fresh = path("fresh.tif");
    const std::string old = path("old.tif");
    std::ofstream(old, std::ios::binary) << "the picture saved before";
    {
        FileSizeLimit limit(0);
        if (!limit.active()) {
            GTEST_SKIP() << "the file size limit cannot be lowered here";
        }
        StderrCapture stderrText;
        EXPECT_EQ(Tavrin_SaveImage(handle_, fresh.c_str(), TAVRIN_FILE_TIFF), 0);
        EXPECT_EQ(Tavrin_SaveImage(handle_, old.c_str(), TAVRIN_FILE_TIFF), 0);
        // The library prints nothing, libtiff's complaints included.
        EXPECT_EQ(stderrText.finish(), "");
    }
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{});
    EXPECT_EQ(filesLeft(), std::vector<std::string>{"old.tif"});
    const std::vector<uint8_t> kept = fileio::testing::readFileBytes(old);
    EXPECT_EQ(std::string(kept.begin(), kept.end()), "the picture saved before");
    // With room again the same save succeeds.
    ASSERT_EQ(Tavrin_SaveImage(handle_, old.c_str(), TAVRIN_FILE_TIFF), 1);
    EXPECT_TRUE(fileio::testing::readTiff(old).has_value());
}

TEST_F(FullDiskExport, RecordingWhoseHeaderCannotBeWrittenLeavesNoFile) {
    attachCamera(stillCamera(sim::SimulatedCamera::Pacing::Sensor));
    open();
    clearErrors();
    const std::string file = path("header.avi");
    {
        FileSizeLimit limit(100);
        if (!limit.active()) {
            GTEST_SKIP() << "the file size limit cannot be lowered here";
        }
        EXPECT_EQ(Tavrin_Record(handle_, file.c_str(), 100, 0), 0);
    }
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{12});
    EXPECT_EQ(filesLeft(), std::vector<std::string>{});
}

}  // namespace
}  // namespace tavrin::testing
