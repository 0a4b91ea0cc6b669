// The recording loop: frames taken from a scripted camera on a fake clock,
// end conditions, the measured rate in the finished file, and a run on real
// threads.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "avi_file_checks.h"
#include "avi_parser.h"
#include "avi_scratch.h"
#include "fileio/avi_writer.h"
#include "fileio/file_size_limit.h"
#include "fileio/recording_loop.h"
#include "imaging/image_buffer.h"
#include "platform/core/thread.h"

namespace tavrin::fileio {
namespace {

using avi_test::expectCompleteAvi;
using avi_test::ExpectedAvi;
using avi_test::readFileBytes;
using avi_test::ScratchDirectory;
using fileio::testing::FileSizeLimit;
using imaging::ImageBuffer;

// A camera that produces frames at scripted times on a fake millisecond
// clock. Sleeping moves the clock forward, stopping at the next frame's
// time, so each frame is taken with exactly its scripted timestamp. Frame k
// has k in every byte of its top row and 200 in the other rows.
class ScriptedCamera {
  public:
    ScriptedCamera(int32_t width, int32_t height, std::vector<uint32_t> times)
        : times_(std::move(times)) {
        EXPECT_TRUE(image_.Create(width, height, 24));
        clock_ = times_.empty() ? 0 : times_.front() - 50;
    }

    // keepRecording turns false once the clock reaches this time.
    void stopAt(uint32_t time) { stopAt_ = time; }
    // What withOutputImage shows for frame k: the image, none, or an image
    // of another size.
    enum class Shows { Image, Nothing, OtherSize };
    void showFor(size_t k, Shows shows) {
        shows_.resize(std::max(shows_.size(), k + 1), Shows::Image);
        shows_[k] = shows;
    }
    void onFrame(std::function<void()> hook) { hook_ = std::move(hook); }

    RecordingSource source() {
        RecordingSource s;
        s.keepRecording = [this] {
            ++polls_;
            if (polls_ > 1000000) {
                ADD_FAILURE() << "the loop does not end";
                return false;
            }
            return !(stopAt_ && static_cast<int32_t>(clock_ - *stopAt_) >= 0);
        };
        s.takeNewFrame = [this] { return std::exchange(pending_, false); };
        s.withOutputImage = [this](const std::function<void(const ImageBuffer*)>& reader) {
            const size_t k = next_ - 1;
            if (hook_) {
                hook_();
            }
            const Shows shows = k < shows_.size() ? shows_[k] : Shows::Image;
            if (shows == Shows::Nothing) {
                reader(nullptr);
                return;
            }
            if (shows == Shows::OtherSize) {
                ImageBuffer other;
                ASSERT_TRUE(other.Create(image_.width() + 1, image_.height(), 24));
                reader(&other);
                return;
            }
            for (int32_t r = 0; r < image_.height(); ++r) {
                std::memset(image_.row(r), r == 0 ? static_cast<int>(k & 0xFF) : 200,
                            image_.stride());
            }
            reader(&image_);
        };
        s.now = [this] { return clock_; };
        s.sleep = [this](unsigned ms) {
            if (next_ < times_.size() &&
                static_cast<int32_t>(times_[next_] - clock_) <= static_cast<int32_t>(ms)) {
                if (static_cast<int32_t>(times_[next_] - clock_) > 0) {
                    clock_ = times_[next_];
                }
                ++next_;
                pending_ = true;
            } else {
                clock_ += ms;
            }
        };
        return s;
    }

  private:
    ImageBuffer image_;
    std::vector<uint32_t> times_;
    std::vector<Shows> shows_;
    std::function<void()> hook_;
    std::optional<uint32_t> stopAt_;
    uint32_t clock_ = 0;
    size_t next_ = 0;
    bool pending_ = false;
    uint64_t polls_ = 0;
};

// n frames evenly spread over span ms from first, plus extra ones after.
std::vector<uint32_t> evenTimes(uint32_t first, uint32_t n, uint32_t span, uint32_t extra) {
    std::vector<uint32_t> times;
    for (uint32_t k = 0; k < n + extra; ++k) {
        times.push_back(first + k * span / (n - 1));
    }
    return times;
}

std::vector<uint32_t> periodicTimes(uint32_t first, uint32_t period, uint32_t count) {
    std::vector<uint32_t> times;
    for (uint32_t k = 0; k < count; ++k) {
        times.push_back(first + k * period);
    }
    return times;
}

// Frame k's last row (the picture's top row) holds k.
void expectFramesInOrder(const std::vector<uint8_t>& bytes, const avi_test::ParsedAvi& avi,
                         int32_t width, int32_t height) {
    const size_t stride = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    for (size_t k = 0; k < avi.frames.size(); ++k) {
        const size_t topRow = avi.frames[k].dataOffset + stride * (height - 1);
        const size_t bottomRow = avi.frames[k].dataOffset;
        EXPECT_EQ(bytes.at(topRow), k & 0xFF) << "frame " << k;
        EXPECT_EQ(bytes.at(topRow + static_cast<size_t>(width) * 3 - 1), k & 0xFF) << "frame " << k;
        EXPECT_EQ(bytes.at(bottomRow), 200) << "frame " << k;
    }
}

// A recording of width x height frames from a scripted camera into a file
// in a scratch folder of its own, the writer open on it when opened says so.
struct ScriptedRecording {
    ScriptedRecording(const char* name, int32_t width, int32_t height, std::vector<uint32_t> times,
                      uint64_t fileLimit = AviWriter::kFormatLimit)
        : path(dir.file(name)),
          writer(fileLimit),
          camera(width, height, std::move(times)),
          width_(width),
          height_(height) {
        opened = writer.open(path.c_str(), width, height);
    }

    RecordingResult run(uint32_t durationMs) {
        return runRecordingLoop(writer, camera.source(), durationMs);
    }

    // The finished file is complete, holds frames at the rate given by
    // microSecPerFrame and scale, and each of them in the camera's order.
    void expectFramesInFile(uint32_t frames, uint32_t microSecPerFrame, uint32_t scale) const {
        const auto bytes = readFileBytes(path);
        const auto avi =
            expectCompleteAvi(bytes, {width_, height_, frames, microSecPerFrame, scale});
        expectFramesInOrder(bytes, avi, width_, height_);
    }

    ScratchDirectory dir;
    std::string path;
    AviWriter writer;
    ScriptedCamera camera;
    bool opened = false;

  private:
    int32_t width_;
    int32_t height_;
};

// The worked examples at the sensor's size: 60 and 59 frames in 2000 ms.
TEST(RecordingLoop, MeasuredRateOfAFullRecordingReachesTheFile) {
    struct Case {
        uint32_t frames;
        uint32_t rate;
        uint32_t microSecPerFrame;
        uint32_t scale;
    };
    for (const Case& c : {Case{60, 3000, 33333, 333333}, Case{59, 2950, 33898, 338983}}) {
        SCOPED_TRACE(c.frames);
        ScriptedRecording recording("rec.avi", 656, 494, evenTimes(1000, c.frames, 2000, 5));
        ASSERT_TRUE(recording.opened);

        const RecordingResult result = recording.run(1999);
        EXPECT_EQ(result.end, RecordingEnd::Completed);
        EXPECT_EQ(result.frames, c.frames);
        EXPECT_EQ(result.start, 1000u);
        EXPECT_EQ(result.lastFrame, 3000u);
        EXPECT_EQ(result.measuredRate, c.rate);
        EXPECT_TRUE(result.finalised);
        EXPECT_FALSE(recording.writer.isOpen());

        recording.expectFramesInFile(c.frames, c.microSecPerFrame, c.scale);
    }
}

TEST(RecordingLoop, StoppedEarlyKeepsEveryFrameAndItsRate) {
    ScriptedRecording recording("stopped.avi", 656, 494, periodicTimes(500, 33, 20));
    ASSERT_TRUE(recording.opened);
    recording.camera.stopAt(500 + 4 * 33 + 5);  // after the fifth frame

    const RecordingResult result = recording.run(10000);
    EXPECT_EQ(result.end, RecordingEnd::Stopped);
    EXPECT_EQ(result.frames, 5u);
    // 5 frames in 132 ms: 3787 hundredths of a frame per second.
    EXPECT_EQ(result.measuredRate, 3787u);
    EXPECT_TRUE(result.finalised);

    recording.expectFramesInFile(5, 26406, 264061);
}

// End conditions and rates on small frames.
TEST(RecordingLoop, EndsAndMeasuresAsScripted) {
    struct Case {
        const char* what;
        std::vector<uint32_t> times;
        uint32_t duration;
        std::optional<uint32_t> stopAt;
        RecordingEnd end;
        uint32_t frames;
        uint32_t rate;
        uint32_t microSecPerFrame;
        uint32_t scale;
    };
    const Case cases[] = {
        {"duration 0 needs a second, later frame",
         {1000, 1033, 1066},
         0,
         {},
         RecordingEnd::Completed,
         2,
         6060,
         16501,
         165016},
        {"a frame in the same millisecond does not pass duration 0",
         {1000, 1000, 1020, 1040},
         0,
         {},
         RecordingEnd::Completed,
         3,
         15000,
         6666,
         66666},
        {"stopped after one frame keeps the nominal rate",
         {1000, 2000},
         60000,
         1500,
         RecordingEnd::Stopped,
         1,
         0,
         33333,
         333333},
        {"stopped before any frame",
         {5000},
         60000,
         1500,
         RecordingEnd::Stopped,
         0,
         0,
         33333,
         333333},
        {"a rate that measures 0 keeps the nominal rate",
         {1000, 251000},
         0,
         {},
         RecordingEnd::Completed,
         2,
         0,
         33333,
         333333},
        {"the clock wraps during the recording",
         periodicTimes(0xFFFFFF00u, 100, 12),
         500,
         {},
         RecordingEnd::Completed,
         7,
         1166,
         85763,
         857632},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedRecording recording("small.avi", 8, 4, c.times);
        ASSERT_TRUE(recording.opened);
        if (c.stopAt) {
            recording.camera.stopAt(*c.stopAt);
        }
        const RecordingResult result = recording.run(c.duration);
        EXPECT_EQ(result.end, c.end);
        EXPECT_EQ(result.frames, c.frames);
        EXPECT_EQ(result.measuredRate, c.rate);
        EXPECT_TRUE(result.finalised);
        recording.expectFramesInFile(c.frames, c.microSecPerFrame, c.scale);
    }
}

TEST(RecordingLoop, StopsAndFinalisesBeforeTheSizeLimit) {
    // 4 x 2 frames cost 48 bytes each with their index entry; 240 bytes
    // without frames.
    ScriptedRecording recording("limit.avi", 4, 2, periodicTimes(1000, 40, 10), 240 + 48 * 3 + 47);
    ASSERT_TRUE(recording.opened);

    const RecordingResult result = recording.run(60000);
    EXPECT_EQ(result.end, RecordingEnd::SizeLimit);
    EXPECT_EQ(result.frames, 3u);
    EXPECT_EQ(result.measuredRate, 3u * 100000 / 80);
    EXPECT_TRUE(result.finalised);
    recording.expectFramesInFile(3, 26666, 266666);
}

// The disk fills during the fourth frame, and the index of the three before
// it does not fit either: the recording ends with the frames whose index
// fits, and says how many the file holds.
TEST(RecordingLoop, ADiskThatFillsEndsWithTheFramesWhoseIndexFits) {
    // 8 x 4 frames take 104 bytes with their chunk header.
    ScriptedRecording recording("full.avi", 8, 4, periodicTimes(1000, 40, 10));
    ASSERT_TRUE(recording.opened);
    RecordingResult result;
    {
        FileSizeLimit limit(232 + 3 * 104 + 20);
        if (!limit.active()) {
            GTEST_SKIP() << "the file size limit cannot be lowered here";
        }
        result = recording.run(60000);
    }
    EXPECT_EQ(result.end, RecordingEnd::WriteFailed);
    EXPECT_FALSE(result.finalised);
    EXPECT_EQ(result.frames, 2u);
    // The rate is the one measured over the three frames written.
    EXPECT_EQ(result.measuredRate, 3u * 100000 / 80);
    recording.expectFramesInFile(2, 26666, 266666);
}

TEST(RecordingLoop, FramesWithoutAFittingImageAreSkipped) {
    ScriptedRecording recording("skip.avi", 8, 4, periodicTimes(1000, 50, 6));
    ASSERT_TRUE(recording.opened);
    recording.camera.showFor(0, ScriptedCamera::Shows::Nothing);
    recording.camera.showFor(1, ScriptedCamera::Shows::OtherSize);
    recording.camera.stopAt(1000 + 5 * 50 + 1);

    const RecordingResult result = recording.run(60000);
    EXPECT_EQ(result.end, RecordingEnd::Stopped);
    EXPECT_EQ(result.frames, 4u);
    EXPECT_EQ(result.start, 1100u);  // the first frame written starts the recording
    EXPECT_EQ(result.measuredRate, 4u * 100000 / 150);
    const auto bytes = readFileBytes(recording.path);
    const auto avi = expectCompleteAvi(bytes, {8, 4, 4, 37509, 375093});
    ASSERT_EQ(avi.frames.size(), 4u);
    // The first frame in the file is the camera's third.
    EXPECT_EQ(bytes.at(avi.frames[0].dataOffset + 3 * 24), 2);
}

TEST(RecordingLoop, RefusesAWriterThatIsClosedOrAlreadyRecording) {
    ScratchDirectory dir;
    {
        AviWriter closed;
        ScriptedCamera camera(8, 4, periodicTimes(1000, 50, 3));
        const RecordingResult result = runRecordingLoop(closed, camera.source(), 100);
        EXPECT_EQ(result.end, RecordingEnd::NotStarted);
        EXPECT_FALSE(result.finalised);
    }

    // A second loop started while the first runs (from inside the first's
    // frame reader) neither writes nor reopens the file.
    const std::string path = dir.file("busy.avi");
    AviWriter writer;
    ASSERT_TRUE(writer.open(path.c_str(), 8, 4));
    ScriptedCamera camera(8, 4, periodicTimes(1000, 50, 4));
    ScriptedCamera intruder(8, 4, periodicTimes(1000, 10, 4));
    bool tried = false;
    camera.onFrame([&] {
        if (!tried) {
            tried = true;
            EXPECT_EQ(runRecordingLoop(writer, intruder.source(), 100).end,
                      RecordingEnd::NotStarted);
            EXPECT_FALSE(writer.open(dir.file("other.avi").c_str(), 8, 4));
        }
    });
    const RecordingResult result = runRecordingLoop(writer, camera.source(), 120);
    EXPECT_TRUE(tried);
    EXPECT_EQ(result.end, RecordingEnd::Completed);
    EXPECT_EQ(result.frames, 4u);
    expectCompleteAvi(readFileBytes(path), {8, 4, 4, 37509, 375093});
    // The loop gave the writer back.
    EXPECT_TRUE(writer.open(dir.file("after.avi").c_str(), 8, 4));
}

// A capture thread that announces frames and a record thread that runs the
// loop with the real clock, meeting only through atomics and a frame lock,
// as in a session.
TEST(RecordingLoop, RunsOnItsOwnThreadUntilStoppedOrDone) {
    for (uint32_t duration : {60000u, 60u}) {
        SCOPED_TRACE(duration);
        ScratchDirectory dir;
        const std::string path = dir.file("threads.avi");
        AviWriter writer;
        ASSERT_TRUE(writer.open(path.c_str(), 16, 8));

        std::mutex frameLock;
        ImageBuffer output;
        ASSERT_TRUE(output.Create(16, 8, 32));
        std::atomic<bool> producing{true};
        std::atomic<bool> recording{true};
        std::atomic<bool> newFrame{false};

        std::thread capture([&] {
            for (uint8_t k = 0; producing; ++k) {
                {
                    std::lock_guard lock(frameLock);
                    std::memset(output.pixels(), k, output.byteSize());
                }
                newFrame = true;
                platform::sleepMs(3);
            }
        });
        std::atomic<uint32_t> taken{0};
        RecordingSource source;
        source.keepRecording = [&] { return recording.load(); };
        source.takeNewFrame = [&] {
            const bool fresh = newFrame.exchange(false);
            taken += fresh ? 1 : 0;
            return fresh;
        };
        source.withOutputImage = [&](const std::function<void(const ImageBuffer*)>& reader) {
            std::lock_guard lock(frameLock);
            reader(&output);
        };
        RecordingResult result;
        std::thread record([&] { result = runRecordingLoop(writer, source, duration); });

        if (duration == 60000u) {
            // The session's stop, once a few frames are in.
            for (int wait = 0; wait < 10000 && taken < 3; ++wait) {
                platform::sleepMs(1);
            }
            recording = false;
        }
        record.join();
        producing = false;
        capture.join();

        EXPECT_EQ(result.end, duration == 60u ? RecordingEnd::Completed : RecordingEnd::Stopped);
        EXPECT_GE(result.frames, duration == 60u ? 2u : 3u);
        EXPECT_TRUE(result.finalised);
        const uint32_t rate = result.measuredRate != 0 ? result.measuredRate : 3000;
        const auto bytes = readFileBytes(path);
        const auto avi =
            expectCompleteAvi(bytes, {16, 8, result.frames, 100000000 / rate, 1000000000 / rate});
        // Every frame is one whole picture: all its pixel bytes alike.
        for (const auto& frame : avi.frames) {
            const uint8_t first = bytes.at(frame.dataOffset);
            for (uint32_t i = 0; i < frame.size; ++i) {
                ASSERT_EQ(bytes.at(frame.dataOffset + i), first);
            }
        }
    }
}

}  // namespace
}  // namespace tavrin::fileio
