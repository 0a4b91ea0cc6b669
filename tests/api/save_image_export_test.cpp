// Tavrin_SaveImage and Tavrin_SaveImageW against the simulated camera: the
// frame that a single shot delivered reaches every format, saves before any
// frame and bad names fail with code 1, and saves run beside streaming.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "TavrinSdk.h"
#include "fileio/still_test_images.h"
#include "session/session_fixture.h"
#include "support/still_file_readers.h"

namespace tavrin::testing {
namespace {

using fileio::testing::expectedPicture;
using fileio::testing::Target;

// The simulated camera's frame size, used for every buffer and for the checks on saved files.
constexpr int32_t kWidth = 656;
constexpr int32_t kHeight = 494;

class SaveImageExport : public SessionTest {
  protected:
    std::string path(const std::string& name) const {
        return (environment_.directory() / name).string();
    }

    // Empties the whole error queue: every processed frame queues a 0 on
    // top of the codes before it.
    void drainErrors() {
        // Twenty reads empty the queue whatever it holds, since the tests expect it to keep no
        // more than 20 codes; extra reads are harmless.
        for (int i = 0; i < 20; ++i) {
            Tavrin_GetLastError(handle_);
        }
    }

    // Takes one frame in the colour mode bits into an image buffer of the
    // frame's size, row 0 on top, as the caller's buffer receives it.
    std::unique_ptr<imaging::ImageBuffer> snapShot(int bits) {
        auto image = std::make_unique<imaging::ImageBuffer>();
        // The colour mode is set before the snapshot, so the camera delivers frames with the same
        // bits per pixel as the buffer created next.
        EXPECT_EQ(Tavrin_SetColorMode(handle_, bits), 1);
        if (!image->Create(kWidth, kHeight, static_cast<uint16_t>(bits))) {
            return nullptr;
        }
        // The whole buffer, stride padding included, is offered as the destination.
        const auto size = static_cast<int32_t>(image->byteSize());
        EXPECT_EQ(Tavrin_SnapShot(handle_, image->pixels(), size, 1), 1);
        // Drained so that the 0 queued for the frame does not appear in a later takeErrors.
        drainErrors();
        return image;
    }
};

TEST_F(SaveImageExport, BeforeAnyFrameEveryFormatFailsWithCodeOneAndNoFile) {
    attachCamera();
    open();
    clearErrors();
    const std::string file = path("early");
    // Runs from the BMP constant up to the TIFF constant, which requires the file type constants
    // in between to be consecutive.
    for (int32_t type = TAVRIN_FILE_BMP; type <= TAVRIN_FILE_TIFF; ++type) {
        SCOPED_TRACE(type);
        EXPECT_EQ(Tavrin_SaveImage(handle_, file.c_str(), type), 0);
        EXPECT_EQ(takeErrors(), std::vector<int32_t>{1});
    }
    // Prepared for capture, still without a frame.
    ASSERT_EQ(Tavrin_Capture(handle_), 1);
    // Cleared again so that anything Capture reported is not taken for the save's code.
    clearErrors();
    EXPECT_EQ(Tavrin_SaveImage(handle_, file.c_str(), TAVRIN_FILE_BMP), 0);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{1});
    // A failed save creates no file under the name.
    EXPECT_FALSE(std::filesystem::exists(file));
    // An unknown handle also returns 0; no check on the queue, because this session's queue is not
    // the one it would touch.
    EXPECT_EQ(Tavrin_SaveImage(handle_ + 1000, file.c_str(), TAVRIN_FILE_BMP), 0);
}

TEST_F(SaveImageExport, SavedFilesHoldTheFrameOfTheSingleShot) {
    attachCamera();
    open();
    struct Case {
        int bits;
        int32_t type;
    };
    for (const Case& c :
         {Case{8, TAVRIN_FILE_BMP}, Case{24, TAVRIN_FILE_RAW}, Case{16, TAVRIN_FILE_PNG},
          Case{32, TAVRIN_FILE_PNG}, Case{48, TAVRIN_FILE_TIFF}, Case{64, TAVRIN_FILE_TIFF},
          Case{24, TAVRIN_FILE_JPEG_100}}) {
        SCOPED_TRACE(std::to_string(c.bits) + " bits, type " + std::to_string(c.type));
        // Each case takes a new shot in its own mode, so the file saved next holds that mode's
        // frame.
        const auto frame = snapShot(c.bits);
        ASSERT_NE(frame, nullptr);
        // Named by type alone, so the second PNG and TIFF cases overwrite the first; each file is
        // read back before the next case.
        const std::string file = path("frame" + std::to_string(c.type));
        ASSERT_EQ(Tavrin_SaveImage(handle_, file.c_str(), c.type), 1);
        EXPECT_EQ(takeErrors(), std::vector<int32_t>{});
        switch (c.type) {
            case TAVRIN_FILE_BMP: {
                const auto bmp = fileio::testing::readBmp(file);
                ASSERT_TRUE(bmp.has_value());
                // For an 8-bit BMP: 14 bytes of file header plus 40 bytes of info header plus 256
                // palette entries of 4 bytes each gives 1078.
                EXPECT_EQ(bmp->pixelOffset, 1078u);
                ASSERT_EQ(bmp->rows.size(), static_cast<size_t>(kHeight));
                // Checks the first, second, middle and last rows, comparing each row of the file
                // with the frame row of the same index.
                for (int32_t r : {0, 1, kHeight / 2, kHeight - 1}) {
                    EXPECT_TRUE(std::equal(bmp->rows[static_cast<size_t>(r)].begin(),
                                           bmp->rows[static_cast<size_t>(r)].end(), frame->row(r)))
                        << "row " << r;
                }
                break;
            }
            case TAVRIN_FILE_RAW: {
                const std::vector<uint8_t> bytes = fileio::testing::readFileBytes(file);
                // RAW is the buffer's bytes as they are, padding included, so its size equals
                // byteSize.
                ASSERT_EQ(bytes.size(), frame->byteSize());
                EXPECT_TRUE(std::equal(bytes.begin(), bytes.end(), frame->pixels()));
                break;
            }
            case TAVRIN_FILE_PNG: {
                const auto png = fileio::testing::readPng(file);
                ASSERT_TRUE(png.has_value());
                EXPECT_TRUE(png->picture.samples == expectedPicture(*frame, Target::Png).samples);
                break;
            }
            case TAVRIN_FILE_TIFF: {
                const auto tiff = fileio::testing::readTiff(file);
                ASSERT_TRUE(tiff.has_value());
                EXPECT_TRUE(tiff->picture.samples == expectedPicture(*frame, Target::Tiff).samples);
                break;
            }
            default: {
                const auto jpeg = fileio::testing::readJpeg(file);
                ASSERT_TRUE(jpeg.has_value());
                // JPEG is lossy, so only the encoding style and the dimensions are checked, not
                // the samples.
                EXPECT_TRUE(jpeg->progressive);
                EXPECT_EQ(jpeg->picture.width, kWidth);
                EXPECT_EQ(jpeg->picture.height, kHeight);
                break;
            }
        }
    }
}

TEST_F(SaveImageExport, UnknownFileTypesFailWithoutACode) {
    attachCamera();
    open();
    clearErrors();
    const std::string file = path("unknown");
    // 7 and -1 both lie outside the known file types.
    for (int32_t type : {7, -1}) {
        EXPECT_EQ(Tavrin_SaveImage(handle_, file.c_str(), type), 0) << "before a frame " << type;
    }
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{});
    ASSERT_NE(snapShot(24), nullptr);
    for (int32_t type : {7, -1}) {
        EXPECT_EQ(Tavrin_SaveImage(handle_, file.c_str(), type), 0) << type;
    }
    // A save into a directory that does not exist also fails without a code.
    EXPECT_EQ(Tavrin_SaveImage(handle_, path("missing/image.bmp").c_str(), TAVRIN_FILE_BMP), 0);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{});
    EXPECT_FALSE(std::filesystem::exists(file));
}

std::vector<WCHAR> wide(const std::u16string& text) {
    // Each UTF-16 unit becomes one WCHAR; a 0 is appended because the export reads a terminated
    // string.
    std::vector<WCHAR> units(text.begin(), text.end());
    units.push_back(0);
    return units;
}

TEST_F(SaveImageExport, WideNamesAreSavedUnderTheirNarrowForm) {
    attachCamera();
    open();
    ASSERT_NE(snapShot(8), nullptr);
    const std::u16string directory = std::filesystem::path(environment_.directory()).u16string();
    const std::u16string name = directory + u"/Bild-\u00e4\u00f6\u00fc-\u753b\u50cf.png";
    ASSERT_EQ(Tavrin_SaveImageW(handle_, wide(name).data(), TAVRIN_FILE_PNG), 1);
    EXPECT_TRUE(
        fileio::testing::readPng(path("Bild-\xc3\xa4\xc3\xb6\xc3\xbc-\xe7\x94\xbb\xe5\x83\x8f.png"))
            .has_value());
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{});
}

TEST_F(SaveImageExport, NamesThatCannotBeUsedGiveCodeOne) {
    attachCamera();
    open();
    ASSERT_NE(snapShot(8), nullptr);
    // 1023 bytes convert (the save itself then fails in a missing
    // directory, without a code); 1024 bytes do not fit.
    const std::string prefix = path("missing/");
    const std::u16string fits =
        std::filesystem::path(prefix).u16string() + std::u16string(1023 - prefix.size(), u'a');
    EXPECT_EQ(Tavrin_SaveImageW(handle_, wide(fits).data(), TAVRIN_FILE_RAW), 0);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{});
    const std::u16string tooLong = fits + u"a";
    // Each é takes two bytes in UTF-8, so 512 of them give 1024 bytes, one too many.
    const std::u16string twoByteCharacters(512, u'\u00e9');  // 1024 bytes
    std::vector<WCHAR> unpaired = wide(u"x.png");
    // A high surrogate with no low surrogate after it cannot be converted.
    unpaired.insert(unpaired.begin(), 0xD800);
    EXPECT_EQ(Tavrin_SaveImageW(handle_, wide(tooLong).data(), TAVRIN_FILE_RAW), 0);
    EXPECT_EQ(Tavrin_SaveImageW(handle_, wide(twoByteCharacters).data(), TAVRIN_FILE_RAW), 0);
    EXPECT_EQ(Tavrin_SaveImageW(handle_, unpaired.data(), TAVRIN_FILE_RAW), 0);
    EXPECT_EQ(Tavrin_SaveImageW(handle_, nullptr, TAVRIN_FILE_RAW), 0);
    EXPECT_EQ(Tavrin_SaveImage(handle_, nullptr, TAVRIN_FILE_RAW), 0);
    // One code 1 for each of the five calls above: too long, two-byte characters, unpaired
    // surrogate, and the two null names.
    EXPECT_EQ(takeErrors(), (std::vector<int32_t>{1, 1, 1, 1, 1}));
}

// Two threads save PNG files while the capture thread keeps replacing the
// frame: each save writes one whole frame.
TEST_F(SaveImageExport, SavesRunBesideStreamingAndBesideEachOther) {
    attachCamera();
    open();
    ASSERT_EQ(Tavrin_SetColorMode(handle_, 24), 1);
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    // Sized as the 24-bit stride times the height, the layout GetImage fills.
    std::vector<uint8_t> frame(static_cast<size_t>(imaging::strideFor(kWidth, 24)) * kHeight);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Polls until the first frame arrives, giving up after the deadline.
    while (Tavrin_GetImage(handle_, frame.data(), static_cast<int32_t>(frame.size()), 1) != 1 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Indexed by thread and by save, so each result can be checked after both threads have joined.
    int results[2][3] = {};
    auto saver = [&](int thread) {
        for (int i = 0; i < 3; ++i) {
            const std::string file =
                path("stream" + std::to_string(thread) + "-" + std::to_string(i));
            // Both threads use the same handle at once while the capture thread keeps replacing
            // the frame.
            results[thread][i] = Tavrin_SaveImage(handle_, file.c_str(), TAVRIN_FILE_PNG);
        }
    };
    std::thread first(saver, 0);
    std::thread second(saver, 1);
    first.join();
    second.join();
    // Streaming stops before the files are read back.
    Tavrin_StopPreview(handle_);
    // The still scene gives the same picture in every frame.
    imaging::ImageBuffer expected;
    ASSERT_TRUE(expected.Create(kWidth, kHeight, 24));
    // The frame fetched before the saves serves as the expected picture, since the still scene
    // repeats it in every frame.
    std::memcpy(expected.pixels(), frame.data(), frame.size());
    const auto want = expectedPicture(expected, Target::Png).samples;
    for (int thread = 0; thread < 2; ++thread) {
        for (int i = 0; i < 3; ++i) {
            SCOPED_TRACE(std::to_string(thread) + "-" + std::to_string(i));
            EXPECT_EQ(results[thread][i], 1);
            const auto png = fileio::testing::readPng(
                path("stream" + std::to_string(thread) + "-" + std::to_string(i)));
            ASSERT_TRUE(png.has_value());
            EXPECT_TRUE(png->picture.samples == want);
        }
    }
}

}  // namespace
}  // namespace tavrin::testing
