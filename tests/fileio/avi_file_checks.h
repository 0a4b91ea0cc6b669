// Expectations on a whole AVI file: every header field, the sizes, the
// frame chunks and the index, for a given frame size, frame count and
// timing. Shared by the writer and the recording loop tests.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "avi_parser.h"

namespace tavrin::fileio::avi_test {

// Expected picture size, frame count and timing of a finished file; the default timing pairs with
// the dwRate of 10000000 in the header, so 10000000 / 333333 gives about 30 frames per second.
struct ExpectedAvi {
    int32_t width = 0;
    int32_t height = 0;
    uint32_t frames = 0;
    uint32_t microSecPerFrame = 33333;
    uint32_t scale = 333333;
};

// Each row holds 3 bytes per pixel, rounded up to a multiple of 4; for example, width 5 gives (15
// + 3) / 4 * 4 = 16 bytes, and 3 rows give 48.
inline uint32_t frameBytesFor(int32_t width, int32_t height) {
    return ((static_cast<uint32_t>(width) * 3 + 3) / 4 * 4) * static_cast<uint32_t>(height);
}

// The 232 header bytes, then an 8-byte chunk header plus the data of each frame, then the 8-byte
// idx1 header and 16 bytes per index entry; two 8 x 4 frames of 96 bytes give 232 + 208 + 8 + 32 =
// 480.
inline uint64_t expectedLength(uint32_t frameBytes, uint32_t frames) {
    return 232 + uint64_t{frames} * (8 + frameBytes) + 8 + 16 * uint64_t{frames};
}

// One header field to compare: its name for failure messages, its file offset, the expected value,
// and whether it is 2 or 4 bytes wide.
struct Field {
    const char* name;
    size_t offset;
    uint32_t value;
    int bytes = 4;
};

// The 232 header bytes, field by field, with the sizes and counts given.
inline std::vector<Field> headerFields(int32_t width, int32_t height, uint32_t riffSize,
                                       uint32_t moviSize, uint32_t frames, uint32_t usPerFrame,
                                       uint32_t scale) {
    const uint32_t w = static_cast<uint32_t>(width);
    const uint32_t h = static_cast<uint32_t>(height);
    // One frame chunk with its 8-byte header; this is the suggested buffer size and, times 30, the
    // maximum bytes per second.
    const uint32_t chunk = frameBytesFor(width, height) + 8;
    // Packs four characters little-endian, so le32 of the same bytes on disk equals the tag.
    auto tag = [](const char* t) {
        return uint32_t(uint8_t(t[0])) | uint32_t(uint8_t(t[1])) << 8 |
               uint32_t(uint8_t(t[2])) << 16 | uint32_t(uint8_t(t[3])) << 24;
    };
    // The list sizes follow from the offsets: hdrl covers 20 to 220 (200 bytes), strl covers 96 to
    // 220 (124 bytes), and the avih, strh and strf payloads are 56, 64 and 40 bytes.
    return {
        {"RIFF", 0, tag("RIFF")},
        {"RIFF size", 4, riffSize},
        {"form type", 8, tag("AVI ")},
        {"hdrl LIST", 12, tag("LIST")},
        {"hdrl size", 16, 200},
        {"hdrl", 20, tag("hdrl")},
        {"avih", 24, tag("avih")},
        {"avih size", 28, 56},
        {"dwMicroSecPerFrame", 32, usPerFrame},
        {"dwMaxBytesPerSec", 36, chunk * 30},
        {"dwPaddingGranularity", 40, 0},
        {"dwFlags", 44, 0x10010},
        {"dwTotalFrames", 48, frames},
        {"dwInitialFrames", 52, 0},
        {"dwStreams", 56, 1},
        {"avih dwSuggestedBufferSize", 60, chunk},
        {"dwWidth", 64, w},
        {"dwHeight", 68, h},
        {"dwReserved 0", 72, 0},
        {"dwReserved 1", 76, 0},
        {"dwReserved 2", 80, 0},
        {"dwReserved 3", 84, 0},
        {"strl LIST", 88, tag("LIST")},
        {"strl size", 92, 124},
        {"strl", 96, tag("strl")},
        {"strh", 100, tag("strh")},
        {"strh size", 104, 64},
        {"fccType", 108, tag("vids")},
        {"fccHandler", 112, tag("DIB ")},
        {"strh dwFlags", 116, 0},
        {"wPriority", 120, 0, 2},
        {"wLanguage", 122, 0, 2},
        {"strh dwInitialFrames", 124, 0},
        {"dwScale", 128, scale},
        {"dwRate", 132, 10000000},
        {"dwStart", 136, 0},
        {"dwLength", 140, frames},
        {"strh dwSuggestedBufferSize", 144, chunk},
        {"dwQuality", 148, 0},
        {"dwSampleSize", 152, 0},
        {"rcFrame left", 156, 0},
        {"rcFrame top", 160, 0},
        {"rcFrame right", 164, 0},
        {"rcFrame bottom", 168, 0},
        {"strf", 172, tag("strf")},
        {"strf size", 176, 40},
        {"biSize", 180, 40},
        {"biWidth", 184, w},
        {"biHeight", 188, h},
        {"biPlanes", 192, 1, 2},
        {"biBitCount", 194, 24, 2},
        {"biCompression", 196, 0},
        {"biSizeImage", 200, 0},
        {"biXPelsPerMeter", 204, 0},
        {"biYPelsPerMeter", 208, 0},
        {"biClrUsed", 212, 0},
        {"biClrImportant", 216, 0},
        {"movi LIST", 220, tag("LIST")},
        {"movi size", 224, moviSize},
        {"movi", 228, tag("movi")},
    };
}

inline void expectFields(const std::vector<uint8_t>& bytes, const std::vector<Field>& fields) {
    // A fatal assertion here returns from this function before any field is read from a short
    // file.
    ASSERT_GE(bytes.size(), 232u);
    for (const Field& f : fields) {
        // Two-byte fields are read with le16, so the bytes of the next field are not mixed into
        // the value.
        const uint32_t actual = f.bytes == 2 ? le16(bytes, f.offset) : le32(bytes, f.offset);
        EXPECT_EQ(actual, f.value) << f.name << " at " << f.offset;
    }
}

// Checks the whole structure of a finished file and returns it parsed, so
// that the caller can look at the frames' bytes.
inline ParsedAvi expectCompleteAvi(const std::vector<uint8_t>& bytes, const ExpectedAvi& e) {
    const uint32_t frameBytes = frameBytesFor(e.width, e.height);
    // The RIFF size excludes its own id and size words, hence length - 8; the movi size counts the
    // 4-byte "movi" type and then each frame chunk.
    const uint64_t length = expectedLength(frameBytes, e.frames);
    EXPECT_EQ(bytes.size(), length);
    const uint32_t moviSize = 4 + e.frames * (8 + frameBytes);
    expectFields(bytes, headerFields(e.width, e.height, static_cast<uint32_t>(length - 8), moviSize,
                                     e.frames, e.microSecPerFrame, e.scale));

    ParsedAvi avi = parseAvi(bytes);
    EXPECT_EQ(avi.error, "");
    // The movi list header starts at 220, so its type word lies at 228.
    EXPECT_EQ(avi.moviType, 228u);
    EXPECT_EQ(avi.moviSize, moviSize);
    EXPECT_TRUE(avi.hasIndex);
    EXPECT_EQ(avi.frames.size(), e.frames);
    EXPECT_EQ(avi.index.size(), e.frames);
    for (size_t k = 0; k < avi.frames.size(); ++k) {
        // Chunk offsets are counted from the "movi" type word, so the first chunk is at 4; with
        // 96-byte frames, frame 1 is at 4 + 104 = 108.
        const uint32_t offset = 4 + static_cast<uint32_t>(k) * (8 + frameBytes);
        EXPECT_EQ(avi.frames[k].id, "00db") << "frame " << k;
        EXPECT_EQ(avi.frames[k].size, frameBytes) << "frame " << k;
        EXPECT_EQ(avi.frames[k].moviOffset, offset) << "frame " << k;
        // This guard keeps the loop inside the index when it is shorter than the frame list; the
        // count mismatch has already been reported above.
        if (k < avi.index.size()) {
            EXPECT_EQ(avi.index[k].id, "00db") << "entry " << k;
            EXPECT_EQ(avi.index[k].flags, 0x10u) << "entry " << k;
            EXPECT_EQ(avi.index[k].offset, offset) << "entry " << k;
            EXPECT_EQ(avi.index[k].length, frameBytes) << "entry " << k;
        }
    }
    return avi;
}

}  // namespace tavrin::fileio::avi_test
