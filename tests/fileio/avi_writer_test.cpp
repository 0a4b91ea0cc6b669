// The AVI writer: header layout, sizes, index and timing of finished files,
// refusals, the size limit, write failures and files left open.
#include "fileio/avi_writer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

#include "avi_file_checks.h"
#include "avi_parser.h"
#include "avi_scratch.h"
#include "fileio/file_size_limit.h"

namespace tavrin::fileio {
namespace {

using avi_test::expectCompleteAvi;
using avi_test::ExpectedAvi;
using avi_test::frameBytesFor;
using avi_test::readFileBytes;
using avi_test::ScratchDirectory;
using fileio::testing::FileSizeLimit;

// Frame k of a test recording: bytes that differ per frame and position.
std::vector<uint8_t> patternFrame(uint32_t bytes, uint32_t k) {
    std::vector<uint8_t> frame(bytes);
    for (uint32_t i = 0; i < bytes; ++i) {
        frame[i] = static_cast<uint8_t>(i * 31 + k * 7 + 1);
    }
    return frame;
}

void expectFramesHoldPatterns(const std::vector<uint8_t>& bytes, const avi_test::ParsedAvi& avi) {
    for (size_t k = 0; k < avi.frames.size(); ++k) {
        const auto expected = patternFrame(avi.frames[k].size, static_cast<uint32_t>(k));
        ASSERT_LE(avi.frames[k].dataOffset + expected.size(), bytes.size());
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(),
                               bytes.begin() + static_cast<long>(avi.frames[k].dataOffset)))
            << "frame " << k;
    }
}

TEST(AviWriterHeader, AsOpenedHoldsZeroSizesAndTheNominalRate) {
    ScratchDirectory dir;
    AviWriter writer;
    ASSERT_TRUE(writer.open(dir.file("a.avi").c_str(), 656, 494));
    EXPECT_TRUE(writer.isOpen());
    EXPECT_EQ(writer.frameSize(), 972192u);
    const auto bytes = readFileBytes(dir.file("a.avi"));
    EXPECT_EQ(bytes.size(), 232u);
    avi_test::expectFields(bytes, avi_test::headerFields(656, 494, 0, 0, 0, 33333, 333333));
}

struct FinishedCase {
    int32_t width;
    int32_t height;
    uint32_t frames;
    uint32_t measuredRate;  // hundredths of a frame per second
    uint32_t microSecPerFrame;
    uint32_t scale;
};

class AviWriterFinished : public ::testing::TestWithParam<FinishedCase> {};

TEST_P(AviWriterFinished, HasTheSizesIndexAndTimingOfItsFrames) {
    const FinishedCase& c = GetParam();
    ScratchDirectory dir;
    const std::string path = dir.file("f.avi");
    AviWriter writer;
    ASSERT_TRUE(writer.open(path.c_str(), c.width, c.height));
    for (uint32_t k = 0; k < c.frames; ++k) {
        const auto frame = patternFrame(writer.frameSize(), k);
        ASSERT_EQ(writer.addFrame(frame.data()), AviWriter::FrameResult::Added);
    }
    EXPECT_EQ(writer.frameCount(), c.frames);
    ASSERT_TRUE(writer.finalise(c.measuredRate));
    EXPECT_FALSE(writer.isOpen());

    const auto bytes = readFileBytes(path);
    const auto avi =
        expectCompleteAvi(bytes, {c.width, c.height, c.frames, c.microSecPerFrame, c.scale});
    expectFramesHoldPatterns(bytes, avi);
}

INSTANTIATE_TEST_SUITE_P(Cases, AviWriterFinished,
                         ::testing::Values(
                             // 60 frames in 2000 ms and 59 frames in 2000 ms, at the sensor's size.
                             FinishedCase{656, 494, 3, 3000, 33333, 333333},
                             FinishedCase{656, 494, 2, 2950, 33898, 338983},
                             FinishedCase{656, 494, 0, 3000, 33333, 333333},
                             // No measured rate keeps 30 frames per second.
                             FinishedCase{656, 494, 1, 0, 33333, 333333},
                             // Rows of 15 bytes padded to 16.
                             FinishedCase{5, 3, 4, 100, 1000000, 10000000},
                             FinishedCase{1, 1, 2, 1, 100000000, 1000000000},
                             // Rates beyond what the fields resolve still give a non-zero scale.
                             FinishedCase{2, 2, 1, 2000000000, 1, 1}));

TEST(AviWriterOpen, RefusesWhatItCannotRecord) {
    ScratchDirectory dir;
    const std::string good = dir.file("never.avi");
    const std::string missingDir = dir.file("no/such/dir.avi");
    const std::string directory = dir.file("");
    struct Case {
        const char* what;
        const char* name;
        int32_t width;
        int32_t height;
    };
    const Case cases[] = {
        {"null name", nullptr, 8, 8},
        {"empty name", "", 8, 8},
        {"zero width", good.c_str(), 0, 8},
        {"negative height", good.c_str(), 8, -1},
        {"frame past 32 bits", good.c_str(), 0x7FFFFFFF, 0x7FFFFFFF},
        {"missing folder", missingDir.c_str(), 8, 8},
        {"a directory", directory.c_str(), 8, 8},
    };
    for (const Case& c : cases) {
        AviWriter writer;
        EXPECT_FALSE(writer.open(c.name, c.width, c.height)) << c.what;
        EXPECT_FALSE(writer.isOpen()) << c.what;
        const uint8_t frame[256] = {};
        EXPECT_EQ(writer.addFrame(frame), AviWriter::FrameResult::NotOpen) << c.what;
        EXPECT_FALSE(writer.finalise(3000)) << c.what;
    }
    EXPECT_FALSE(std::filesystem::exists(good));
}

TEST(AviWriterOpen, TruncatesAnExistingFile) {
    ScratchDirectory dir;
    const std::string path = dir.file("old.avi");
    std::ofstream(path, std::ios::binary) << std::string(100000, 'x');
    AviWriter writer;
    ASSERT_TRUE(writer.open(path.c_str(), 4, 4));
    ASSERT_TRUE(writer.finalise(0));
    expectCompleteAvi(readFileBytes(path), {4, 4, 0});
}

TEST(AviWriterOpen, AHeaderTheDiskRefusesLeavesTheWriterClosed) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full on this machine";
    }
    AviWriter writer;
    EXPECT_FALSE(writer.open("/dev/full", 8, 8));
    EXPECT_FALSE(writer.isOpen());
}

TEST(AviWriterOpen, NullFrameIsRefusedWithoutSpoilingTheFile) {
    ScratchDirectory dir;
    const std::string path = dir.file("n.avi");
    AviWriter writer;
    ASSERT_TRUE(writer.open(path.c_str(), 4, 2));
    EXPECT_EQ(writer.addFrame(nullptr), AviWriter::FrameResult::WriteFailed);
    const auto frame = patternFrame(writer.frameSize(), 0);
    EXPECT_EQ(writer.addFrame(frame.data()), AviWriter::FrameResult::Added);
    ASSERT_TRUE(writer.finalise(0));
    expectCompleteAvi(readFileBytes(path), {4, 2, 1});
}

// A file still open when the writer is reset, reopened or destroyed is
// finalised with its frames and the nominal rate.
TEST(AviWriterLeftOpen, IsFinalisedWithTheFramesWritten) {
    enum class Way { Reset, Reopen, Destroy };
    for (Way way : {Way::Reset, Way::Reopen, Way::Destroy}) {
        SCOPED_TRACE(static_cast<int>(way));
        ScratchDirectory dir;
        const std::string path = dir.file("left.avi");
        {
            AviWriter writer;
            ASSERT_TRUE(writer.open(path.c_str(), 8, 4));
            for (uint32_t k = 0; k < 2; ++k) {
                const auto frame = patternFrame(writer.frameSize(), k);
                ASSERT_EQ(writer.addFrame(frame.data()), AviWriter::FrameResult::Added);
            }
            if (way == Way::Reset) {
                writer.reset();
                EXPECT_FALSE(writer.isOpen());
                EXPECT_EQ(writer.frameCount(), 0u);
            } else if (way == Way::Reopen) {
                ASSERT_TRUE(writer.open(dir.file("next.avi").c_str(), 8, 4));
                EXPECT_EQ(writer.frameCount(), 0u);
            }
        }
        const auto bytes = readFileBytes(path);
        expectFramesHoldPatterns(bytes, expectCompleteAvi(bytes, {8, 4, 2}));
    }
}

// Frames of 4 x 2 pixels: 24 bytes, 32 with the chunk header, 48 with the
// index entry; a file without frames takes 240 bytes.
TEST(AviWriterLimit, NoFrameIsAcceptedPastTheLimit) {
    struct Case {
        uint64_t limit;
        uint32_t frames;
        bool opens;
    };
    const Case cases[] = {
        {240 + 48 * 3, 3, true},
        {240 + 48 * 3 - 1, 2, true},
        {240 + 48, 1, true},
        {240 + 48 - 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.limit);
        ScratchDirectory dir;
        const std::string path = dir.file("limit.avi");
        AviWriter writer(c.limit);
        ASSERT_EQ(writer.open(path.c_str(), 4, 2), c.opens);
        if (!c.opens) {
            continue;
        }
        uint32_t added = 0;
        while (writer.hasRoomForFrame()) {
            const auto frame = patternFrame(writer.frameSize(), added);
            ASSERT_EQ(writer.addFrame(frame.data()), AviWriter::FrameResult::Added);
            ASSERT_LT(++added, 100u);
        }
        EXPECT_EQ(added, c.frames);
        const auto frame = patternFrame(writer.frameSize(), added);
        EXPECT_EQ(writer.addFrame(frame.data()), AviWriter::FrameResult::NoRoom);
        ASSERT_TRUE(writer.finalise(3000));
        const auto bytes = readFileBytes(path);
        EXPECT_LE(bytes.size(), c.limit);
        expectFramesHoldPatterns(bytes, expectCompleteAvi(bytes, {4, 2, c.frames}));
    }
}

TEST(AviWriterWriteFailure, FramesBeforeTheFailureStayPlayable) {
    ScratchDirectory dir;
    const std::string path = dir.file("full.avi");
    // 16 x 16 frames: 768 bytes, chunks of 776. The disk "fills" 100 bytes
    // into the third chunk, enough for the index of two frames.
    const uint32_t chunk = frameBytesFor(16, 16) + 8;
    AviWriter writer;
    AviWriter::FrameResult third = AviWriter::FrameResult::Added;
    AviWriter::FrameResult fourth = AviWriter::FrameResult::Added;
    {
        FileSizeLimit limit(232 + 2 * chunk + 100);
        if (!limit.active()) {
            GTEST_SKIP() << "the file size limit cannot be lowered here";
        }
        ASSERT_TRUE(writer.open(path.c_str(), 16, 16));
        for (uint32_t k = 0; k < 2; ++k) {
            const auto frame = patternFrame(writer.frameSize(), k);
            ASSERT_EQ(writer.addFrame(frame.data()), AviWriter::FrameResult::Added);
        }
        const auto frame = patternFrame(writer.frameSize(), 2);
        third = writer.addFrame(frame.data());
        fourth = writer.addFrame(frame.data());
        EXPECT_FALSE(writer.hasRoomForFrame());
        EXPECT_TRUE(writer.finalise(3000));
    }
    EXPECT_EQ(third, AviWriter::FrameResult::WriteFailed);
    EXPECT_EQ(fourth, AviWriter::FrameResult::WriteFailed);

    // The file is the RIFF form of the two whole frames and their index; the
    // bytes of the partial chunk beyond it are cut off.
    const auto bytes = readFileBytes(path);
    ASSERT_EQ(bytes.size(), avi_test::expectedLength(frameBytesFor(16, 16), 2));
    expectFramesHoldPatterns(bytes, expectCompleteAvi(bytes, {16, 16, 2}));
}

// The disk fills while the index is written. The finished file keeps the
// frames whose chunks and index entries fit together, and its sizes and
// counts describe exactly what it holds; with no frame left there is no file.
TEST(AviWriterWriteFailure, AnIndexWithoutRoomDropsTheLastFrames) {
    struct Case {
        const char* what;
        int32_t width;
        int32_t height;
        uint32_t frames;  // frames added before the disk is full
        bool oneMore;     // a further frame that the disk refuses
        uint32_t spare;   // bytes of room after the last whole frame
        uint32_t kept;    // frames in the finished file; 0: no file
    };
    // 16 x 16 frames take 776 bytes with their chunk header, 1 x 1 frames 12;
    // the index of n frames takes 8 + 16 x n.
    const Case cases[] = {
        {"room for the whole index", 16, 16, 3, false, 8 + 16 * 3, 3},
        {"one byte short", 16, 16, 3, false, 8 + 16 * 3 - 1, 2},
        {"no room for the index header", 16, 16, 3, false, 4, 2},
        {"a refused frame left no room", 16, 16, 3, true, 0, 2},
        {"small frames: two go", 1, 1, 10, false, 8 + 16 * 10 - 40, 8},
        {"the only frame goes", 1, 1, 1, false, 0, 0},
        {"the first frame is refused", 16, 16, 0, true, 100, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        const std::string path = dir.file("index.avi");
        const uint32_t chunk = frameBytesFor(c.width, c.height) + 8;
        AviWriter writer;
        bool finalised = false;
        {
            FileSizeLimit limit(232 + c.frames * chunk + c.spare);
            if (!limit.active()) {
                GTEST_SKIP() << "the file size limit cannot be lowered here";
            }
            ASSERT_TRUE(writer.open(path.c_str(), c.width, c.height));
            for (uint32_t k = 0; k < c.frames; ++k) {
                const auto frame = patternFrame(writer.frameSize(), k);
                ASSERT_EQ(writer.addFrame(frame.data()), AviWriter::FrameResult::Added);
            }
            if (c.oneMore) {
                const auto frame = patternFrame(writer.frameSize(), c.frames);
                ASSERT_EQ(writer.addFrame(frame.data()), AviWriter::FrameResult::WriteFailed);
            }
            finalised = writer.finalise(3000);
        }
        // True only for a file that holds every frame added.
        EXPECT_EQ(finalised, c.kept != 0 && c.kept == c.frames);
        EXPECT_FALSE(writer.isOpen());
        if (c.kept == 0) {
            EXPECT_FALSE(std::filesystem::exists(path));
            continue;
        }
        const auto bytes = readFileBytes(path);
        expectFramesHoldPatterns(bytes, expectCompleteAvi(bytes, {c.width, c.height, c.kept}));
    }
}

// Not even the header fits: open fails and leaves no stub behind.
TEST(AviWriterWriteFailure, AHeaderWithoutRoomLeavesNoFile) {
    for (rlim_t room : {rlim_t{0}, rlim_t{100}, rlim_t{231}}) {
        SCOPED_TRACE(room);
        ScratchDirectory dir;
        const std::string path = dir.file("header.avi");
        AviWriter writer;
        {
            FileSizeLimit limit(room);
            if (!limit.active()) {
                GTEST_SKIP() << "the file size limit cannot be lowered here";
            }
            EXPECT_FALSE(writer.open(path.c_str(), 16, 16));
        }
        EXPECT_FALSE(writer.isOpen());
        EXPECT_FALSE(std::filesystem::exists(path));
    }
}

TEST(AviWriterGuard, OpenIsRefusedWhileARecordingHoldsTheWriter) {
    ScratchDirectory dir;
    AviWriter writer;
    ASSERT_TRUE(writer.beginRecording());
    EXPECT_FALSE(writer.beginRecording());
    EXPECT_FALSE(writer.open(dir.file("g.avi").c_str(), 4, 4));
    writer.endRecording();
    EXPECT_TRUE(writer.open(dir.file("g.avi").c_str(), 4, 4));
}

}  // namespace
}  // namespace tavrin::fileio
