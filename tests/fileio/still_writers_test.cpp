// The still-image writers on small synthetic image buffers: every format and
// depth read back by an independent decoder, and the failures.
#include <gtest/gtest.h>
#include <png.h>
#include <signal.h>
#include <sys/resource.h>
#include <tiffio.h>
#include <unistd.h>

#include <climits>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "fileio/bmp_writer.h"
#include "fileio/file_size_limit.h"
#include "fileio/still_image.h"
#include "fileio/still_test_images.h"
#include "support/isolated_environment.h"
#include "support/still_file_readers.h"

namespace tavrin::fileio::testing {
namespace {

// Describes the first sample of got that differs from want by more than
// tolerance; empty when none does.
std::string firstDifference(const Picture& got, const Picture& want, int tolerance = 0) {
    std::ostringstream out;
    // A shape mismatch is reported before any sample is compared, because the row and column
    // arithmetic below relies on want's width and channels describing got as well.
    if (got.width != want.width || got.height != want.height || got.channels != want.channels ||
        got.samples.size() != want.samples.size()) {
        out << "shape " << got.width << "x" << got.height << "x" << got.channels << " instead of "
            << want.width << "x" << want.height << "x" << want.channels;
        return out.str();
    }
    for (size_t i = 0; i < got.samples.size(); ++i) {
        // The uint16_t samples promote to int before the subtraction, so the difference can be
        // negative and std::abs gives its magnitude for the tolerance check.
        if (std::abs(got.samples[i] - want.samples[i]) > tolerance) {
            // Samples are interleaved by channel, so i / channels is the pixel index and i %
            // channels its channel. For example, with 3 channels and width 13, i = 50 is pixel 16:
            // row 1, column 3, channel 2.
            const size_t pixel = i / static_cast<size_t>(want.channels);
            out << "row " << pixel / static_cast<size_t>(want.width) << " column "
                << pixel % static_cast<size_t>(want.width) << " channel " << i % want.channels
                << ": " << got.samples[i] << " instead of " << want.samples[i];
            return out.str();
        }
    }
    // An empty result means a match, so the tests compare against "" and gtest prints the
    // description on failure.
    return {};
}

void writeText(const std::string& path, const std::string& text) {
    // The temporary stream is flushed and closed at the end of the statement, so the file is
    // complete before the next line reads or overwrites it.
    std::ofstream(path, std::ios::binary) << text;
}

std::string readText(const std::string& path) {
    // The bytes are copied unchanged into the string, so embedded zero bytes survive the
    // comparison.
    const std::vector<uint8_t> bytes = readFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
}

// Each test gets its own directory from environment_; path() only joins a name onto it without
// creating anything.
class StillWriters : public ::testing::Test {
  protected:
    std::string path(const std::string& name) const {
        return (environment_.directory() / name).string();
    }

    tavrin::testing::IsolatedEnvironment environment_;
};

TEST_F(StillWriters, PngHoldsEveryDepthAsItsTableSays) {
    struct Case {
        uint16_t bits;
        int bitDepth;
        int colourType;
    };
    // Each case maps the buffer's bits per pixel to the PNG bit depth and colour type the writer
    // must choose: 8 and 16 are grey, 24 and 48 are RGB, and 32 and 64 are RGB with alpha.
    for (const Case& c :
         {Case{8, 8, PNG_COLOR_TYPE_GRAY}, Case{16, 16, PNG_COLOR_TYPE_GRAY},
          Case{24, 8, PNG_COLOR_TYPE_RGB}, Case{32, 8, PNG_COLOR_TYPE_RGB_ALPHA},
          Case{48, 16, PNG_COLOR_TYPE_RGB}, Case{64, 16, PNG_COLOR_TYPE_RGB_ALPHA}}) {
        SCOPED_TRACE(c.bits);
        // The seed equals the depth, so each case gets different but repeatable data; 13 x 7 keeps
        // the image small with an odd width.
        const auto image = randomImage(13, 7, c.bits, c.bits);
        const std::string file = path("image.png");
        ASSERT_TRUE(saveStillImage(file.c_str(), image.get(), kStillPng));
        const auto png = readPng(file);
        ASSERT_TRUE(png.has_value());
        EXPECT_EQ(png->bitDepth, c.bitDepth);
        EXPECT_EQ(png->colourType, c.colourType);
        EXPECT_EQ(png->interlace, PNG_INTERLACE_NONE);
        // For PNG, the expected fourth channel is 255 minus the stored byte at 32 bits and always
        // 65535 at 64 bits.
        EXPECT_EQ(firstDifference(png->picture, expectedPicture(*image, Target::Png)), "");
    }
}

TEST_F(StillWriters, TiffHoldsEveryDepthAsItsTableSays) {
    struct Case {
        uint16_t bits;
        uint16_t bitsPerSample;
        uint16_t photometric;
        uint16_t samplesPerPixel;
    };
    for (const Case& c :
         {Case{8, 8, PHOTOMETRIC_MINISBLACK, 1}, Case{16, 16, PHOTOMETRIC_MINISBLACK, 1},
          Case{24, 8, PHOTOMETRIC_RGB, 3}, Case{32, 8, PHOTOMETRIC_RGB, 4},
          Case{48, 16, PHOTOMETRIC_RGB, 3}, Case{64, 16, PHOTOMETRIC_RGB, 4}}) {
        SCOPED_TRACE(c.bits);
        // The seeds are offset by 100 from the PNG test, so each format sees different data.
        const auto image = randomImage(13, 7, c.bits, 100 + c.bits);
        const std::string file = path("image.tif");
        ASSERT_TRUE(saveStillImage(file.c_str(), image.get(), kStillTiff));
        const auto tiff = readTiff(file);
        ASSERT_TRUE(tiff.has_value());
        EXPECT_EQ(tiff->bitsPerSample, c.bitsPerSample);
        EXPECT_EQ(tiff->photometric, c.photometric);
        EXPECT_EQ(tiff->samplesPerPixel, c.samplesPerPixel);
        EXPECT_EQ(tiff->compression, COMPRESSION_NONE);
        EXPECT_EQ(tiff->planarConfig, PLANARCONFIG_CONTIG);
        // The writer must put the whole image in one uncompressed, contiguous strip, written in
        // the machine's own byte order.
        EXPECT_EQ(tiff->strips, 1u);
        EXPECT_FALSE(tiff->byteSwapped);
        EXPECT_EQ(firstDifference(tiff->picture, expectedPicture(*image, Target::Tiff)), "");
    }
}

TEST_F(StillWriters, BmpKeepsTheDepthAndStoresRowZeroLast) {
    for (uint16_t bits : kDepths) {
        SCOPED_TRACE(bits);
        const auto image = randomImage(13, 7, bits, 200 + bits);
        const std::string file = path("image.bmp");
        ASSERT_TRUE(saveStillImage(file.c_str(), image.get(), kStillBmp));
        const auto bmp = readBmp(file);
        ASSERT_TRUE(bmp.has_value());
        // An 8-bit bitmap carries a 256-entry palette of 4 bytes per entry after the 54 bytes of
        // headers: 54 + 1024 = 1078.
        const uint32_t offset = bits == 8 ? 1078 : 54;
        EXPECT_EQ(bmp->type, "BM");
        EXPECT_EQ(bmp->pixelOffset, offset);
        // Rows are stored at the buffer's stride, padding included, so the file size is the offset
        // plus the stride times the 7 rows.
        EXPECT_EQ(bmp->size, offset + image->stride() * 7);
        EXPECT_EQ(bmp->fileLength, bmp->size);
        EXPECT_EQ(bmp->reserved1 | bmp->reserved2, 0);
        EXPECT_EQ(bmp->headerSize, 40u);
        EXPECT_EQ(bmp->width, 13);
        EXPECT_EQ(bmp->height, 7);
        EXPECT_EQ(bmp->planes, 1);
        EXPECT_EQ(bmp->bitCount, bits);
        EXPECT_EQ(bmp->compression, 0u);
        EXPECT_EQ(bmp->sizeImage | bmp->clrUsed | bmp->clrImportant, 0u);
        EXPECT_EQ(bmp->xPelsPerMeter | bmp->yPelsPerMeter, 0);
        if (bits == 8) {
            ASSERT_EQ(bmp->palette.size(), 256u);
            for (uint32_t i = 0; i < 256; ++i) {
                // Palette entry i is grey level i in each of its three colour bytes: i * 0x010101,
                // so 128 gives 0x808080.
                ASSERT_EQ(bmp->palette[i], i * 0x010101u) << i;
            }
        } else {
            EXPECT_TRUE(bmp->palette.empty());
        }
        ASSERT_EQ(bmp->rows.size(), 7u);
        // Each row must equal buffer row r byte for byte, stride padding included.
        for (int32_t r = 0; r < 7; ++r) {
            const std::vector<uint8_t> want(image->row(r), image->row(r) + image->stride());
            EXPECT_EQ(bmp->rows[static_cast<size_t>(r)], want) << "row " << r;
        }
    }
    // bmpPixelOffset must agree with the 54-byte offset found in the files for a depth without a
    // palette.
    EXPECT_EQ(bmpPixelOffset(24), 54u);
}

// A bitmap goes out in batches of rows; one taller than a batch keeps every
// row in its place, bottom row first.
TEST_F(StillWriters, TallBmpStoresEveryRowBottomUp) {
    // A narrow image with many rows keeps the file small while spanning more than one batch.
    const auto image = randomImage(5, 2500, 24, 17);
    const std::string file = path("tall.bmp");
    ASSERT_TRUE(saveStillImage(file.c_str(), image.get(), kStillBmp));
    const auto bmp = readBmp(file);
    ASSERT_TRUE(bmp.has_value());
    EXPECT_EQ(bmp->fileLength, bmp->size);
    ASSERT_EQ(bmp->rows.size(), 2500u);
    for (int32_t r = 0; r < 2500; ++r) {
        const std::vector<uint8_t> want(image->row(r), image->row(r) + image->stride());
        // ASSERT stops at the first wrong row, so a misplaced batch is reported once rather than
        // for thousands of rows.
        ASSERT_EQ(bmp->rows[static_cast<size_t>(r)], want) << "row " << r;
    }
}

TEST_F(StillWriters, RawFileIsThePixelMemoryAsItStands) {
    for (uint16_t bits : kDepths) {
        SCOPED_TRACE(bits);
        const auto image = randomImage(13, 7, bits, 300 + bits);
        const std::string file = path("image.raw");
        ASSERT_TRUE(saveStillImage(file.c_str(), image.get(), kStillRaw));
        const std::vector<uint8_t> bytes = readFileBytes(file);
        // Raw output has no header: its length is the stride times the height, exactly the
        // buffer's memory.
        ASSERT_EQ(bytes.size(), image->stride() * 7u);
        EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), image->pixels()));
    }
}

TEST_F(StillWriters, JpegHoldsEveryDepthReducedTo8BitsRowZeroFirst) {
    for (uint16_t bits : kDepths) {
        SCOPED_TRACE(bits);
        // Blocks 3 across and 2 down give a 48 x 32 image that quality 100 reproduces within the
        // tolerance of 3 used below.
        const auto image = blockImage(3, 2, bits, 400 + bits);
        const std::string file = path("image.jpg");
        ASSERT_TRUE(saveStillImage(file.c_str(), image.get(), kStillJpeg100));
        const auto jpeg = readJpeg(file);
        ASSERT_TRUE(jpeg.has_value());
        EXPECT_TRUE(jpeg->progressive);
        // The 8-bit and 16-bit depths have one channel, so they must come out as greyscale JPEG
        // and the others as colour.
        EXPECT_EQ(jpeg->grayscale, bits <= 16);
        // Word depths are expected to be reduced by a shift of 2 and & 0xFF; for example, the word
        // 0x03FC gives 0xFF.
        EXPECT_EQ(firstDifference(jpeg->picture, expectedPicture(*image, Target::Jpeg), 3), "");
    }
}

TEST_F(StillWriters, JpegQualitiesScaleTheQuantisationAndAreAllProgressive) {
    struct Case {
        int32_t type;
        uint16_t luminanceDc;    // 16 scaled by the quality
        uint16_t chrominanceDc;  // 17 scaled by the quality
    };
    const auto image = randomImage(40, 24, 24, 7);
    // Starts at the largest value so that the first file always passes; each following, lower
    // quality must then give a strictly smaller file.
    uintmax_t previousSize = UINTMAX_MAX;
    for (const Case& c :
         {Case{kStillJpeg100, 1, 1}, Case{kStillJpeg70, 10, 10}, Case{kStillJpeg20, 40, 43}}) {
        SCOPED_TRACE(c.type);
        const std::string file = path("quality" + std::to_string(c.type) + ".jpg");
        ASSERT_TRUE(saveStillImage(file.c_str(), image.get(), c.type));
        const auto jpeg = readJpeg(file);
        ASSERT_TRUE(jpeg.has_value());
        EXPECT_TRUE(jpeg->progressive);
        EXPECT_EQ(jpeg->picture.width, 40);
        EXPECT_EQ(jpeg->picture.height, 24);
        ASSERT_FALSE(jpeg->quant0.empty());
        ASSERT_FALSE(jpeg->quant1.empty());
        // The first entry of each quantisation table is its DC divisor: at quality 100 both are 1,
        // and at quality 20 they are 40 and 43.
        EXPECT_EQ(jpeg->quant0[0], c.luminanceDc);
        EXPECT_EQ(jpeg->quant1[0], c.chrominanceDc);
        const uintmax_t size = std::filesystem::file_size(file);
        EXPECT_LT(size, previousSize);
        previousSize = size;
    }
}

TEST_F(StillWriters, UnknownTypesAndEmptyImagesTouchNoFile) {
    const std::string kept = path("kept");
    writeText(kept, "keep");
    const auto image = randomImage(4, 4, 24, 1);
    // Types outside the known range, including both extremes of int32_t, must be refused without
    // touching the existing file.
    for (int32_t type : {7, -1, 100, INT32_MIN, INT32_MAX}) {
        EXPECT_FALSE(saveStillImage(kept.c_str(), image.get(), type)) << type;
    }
    const imaging::ImageBuffer empty;
    const std::string fresh = path("fresh");
    // The loop treats the still types as consecutive integers from kStillBmp to kStillTiff.
    for (int32_t type = kStillBmp; type <= kStillTiff; ++type) {
        SCOPED_TRACE(type);
        // A default-constructed buffer counts as empty. With it, with a null buffer or with a null
        // name, no file may be written, truncated or created.
        EXPECT_FALSE(saveStillImage(kept.c_str(), &empty, type));
        EXPECT_FALSE(saveStillImage(kept.c_str(), nullptr, type));
        EXPECT_FALSE(saveStillImage(fresh.c_str(), &empty, type));
        EXPECT_FALSE(saveStillImage(nullptr, image.get(), type));
    }
    // The old contents survive every refused call, and no new file appears.
    EXPECT_EQ(readText(kept), "keep");
    EXPECT_FALSE(std::filesystem::exists(fresh));
}

TEST_F(StillWriters, MissingDirectoryFailsInEveryFormat) {
    const auto image = randomImage(4, 4, 8, 1);
    const std::string file = path("missing/image");
    for (int32_t type = kStillBmp; type <= kStillTiff; ++type) {
        EXPECT_FALSE(saveStillImage(file.c_str(), image.get(), type)) << type;
    }
    // No format may create the missing directory on its own.
    EXPECT_FALSE(std::filesystem::exists(path("missing")));
}

TEST_F(StillWriters, ExistingLongerFileIsReplacedInEveryFormat) {
    const auto image = randomImage(13, 7, 32, 5);
    const std::string file = path("replaced");
    for (int32_t type = kStillBmp; type <= kStillTiff; ++type) {
        SCOPED_TRACE(type);
        // 65536 bytes of 0xAB is longer than any output for this 13 x 7 image, so a writer that
        // overwrote without truncating would leave a file at least that long.
        writeText(file, std::string(65536, '\xAB'));
        ASSERT_TRUE(saveStillImage(file.c_str(), image.get(), type));
        const uintmax_t size = std::filesystem::file_size(file);
        EXPECT_LT(size, 65536u);
        switch (type) {
            case kStillBmp:
                // value_or turns a failed read into a size mismatch instead of an exception.
                EXPECT_EQ(readBmp(file).value_or(BmpFile{}).size, size);
                break;
            case kStillRaw:
                EXPECT_EQ(size, image->byteSize());
                break;
            case kStillPng:
                EXPECT_TRUE(readPng(file).has_value());
                break;
            case kStillTiff:
                EXPECT_TRUE(readTiff(file).has_value());
                break;
            // Every other type in the range is checked as a JPEG.
            default:
                EXPECT_TRUE(readJpeg(file).has_value());
                break;
        }
    }
}

TEST_F(StillWriters, FullDiskFailsInEveryFormat) {
    if (!std::filesystem::exists("/dev/full")) {
        GTEST_SKIP() << "no /dev/full";
    }
    const auto image = randomImage(64, 64, 24, 3);
    for (int32_t type = kStillBmp; type <= kStillTiff; ++type) {
        // The codecs' complaints stay out of the application's terminal.
        ::testing::internal::CaptureStderr();
        // /dev/full accepts the open but fails writes for lack of space, so each format must
        // report the failure.
        EXPECT_FALSE(saveStillImage("/dev/full", image.get(), type)) << type;
        // Nothing may reach stderr while the save runs; gtest captures it around each call.
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "") << type;
    }
    // A failed save must not remove or replace the device node.
    EXPECT_TRUE(std::filesystem::exists("/dev/full"));
}

// A disk without room: with none at all (not even for a header) or with
// room for part of the file, every format fails, leaves no file behind (no
// temporary one either), and a file of the same name keeps its contents.
TEST_F(StillWriters, NoRoomLeavesNoFileAndSparesTheOldOne) {
    const auto image = randomImage(64, 64, 24, 6);
    // A separate subfolder lets the test list everything the save left behind, temporary files
    // included, apart from the fixture's other files.
    const std::filesystem::path folder = environment_.directory() / "full";
    const std::string file = (folder / "image").string();
    for (int32_t type = kStillBmp; type <= kStillTiff; ++type) {
        // Room 0 makes the first write fail; 512 bytes lets a header and part of the data in
        // before the limit is hit.
        for (rlim_t room : {rlim_t{0}, rlim_t{512}}) {
            for (bool existing : {false, true}) {
                SCOPED_TRACE("type " + std::to_string(type) + ", room " + std::to_string(room) +
                             (existing ? ", over an old file" : ", new file"));
                // The folder is recreated for each combination, so leftovers from one case are not
                // counted in the next.
                std::filesystem::remove_all(folder);
                std::filesystem::create_directory(folder);
                if (existing) {
                    writeText(file, "the old picture");
                }
                bool saved = true;
                {
                    FileSizeLimit limit(room);
                    if (!limit.active()) {
                        // GTEST_SKIP returns from the test body, ending all remaining
                        // combinations, and limit's destructor still restores the old limit.
                        GTEST_SKIP() << "the file size limit cannot be lowered here";
                    }
                    // The save runs inside the scope so the lowered limit applies to it; the limit
                    // is restored before the checks read any files.
                    saved = saveStillImage(file.c_str(), image.get(), type);
                }
                EXPECT_FALSE(saved);
                std::vector<std::string> left;
                for (const auto& entry : std::filesystem::directory_iterator(folder)) {
                    left.push_back(entry.path().filename().string());
                }
                // Only the old file may remain; any temporary or partial file shows up as an extra
                // name.
                EXPECT_EQ(left, existing ? std::vector<std::string>{"image"}
                                         : std::vector<std::string>{});
                if (existing) {
                    EXPECT_EQ(readText(file), "the old picture");
                }
            }
        }
    }
}

using StillWritersDeathTest = StillWriters;

// Saves with a file size limit of 512 bytes and exits with 0 when the save
// failed and left no file, 1 when it claimed success, 2 when a file stayed.
[[noreturn]] void saveWithinSizeLimit(const std::string& file, const imaging::ImageBuffer& image,
                                      int32_t type) {
    ::signal(SIGXFSZ, SIG_IGN);
    // Setting the soft and hard limits both to 512 means this child process cannot raise the limit
    // again.
    const rlimit limit{512, 512};
    ::setrlimit(RLIMIT_FSIZE, &limit);
    const bool saved = saveStillImage(file.c_str(), &image, type);
    // std::_Exit ends the child without running destructors or atexit handlers, so only the exit
    // code carries the result back to the parent.
    std::_Exit(saved ? 1 : (std::filesystem::exists(file) ? 2 : 0));
}

// Every write fails part-way: the save reports the failure and leaves no
// truncated file behind.
TEST_F(StillWritersDeathTest, PartlyWrittenFileIsRemoved) {
    // EXPECT_EXIT runs each save in a child process, so the lowered limit never reaches the test
    // process itself.
    const auto image = randomImage(64, 64, 24, 4);
    for (int32_t type = kStillBmp; type <= kStillTiff; ++type) {
        SCOPED_TRACE(type);
        const std::string file = path("limited" + std::to_string(type));
        // Only exit code 0 passes: codes 1 and 2 mean a claimed success or a file left behind.
        EXPECT_EXIT(saveWithinSizeLimit(file, *image, type), ::testing::ExitedWithCode(0), "");
    }
}

}  // namespace
}  // namespace tavrin::fileio::testing
