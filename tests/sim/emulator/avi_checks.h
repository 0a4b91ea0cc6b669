// Whether a recording is a whole, playable AVI file: its sizes add up, and
// its index lists every frame chunk of the movie list, each a 24-bit frame.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "fileio/avi_parser.h"

namespace tavrin::testing {

// The number of frames of the file at path; fails the test when the file is
// not complete.
inline size_t expectPlayableAvi(const std::string& path, int width = 656, int height = 494) {
    using namespace fileio::avi_test;
    const std::vector<uint8_t> bytes = readFileBytes(path);
    const ParsedAvi avi = parseAvi(bytes);
    EXPECT_EQ(avi.error, "") << path;
    EXPECT_EQ(uint64_t{avi.riffSize} + 8, bytes.size()) << path;
    EXPECT_TRUE(avi.hasIndex) << path;
    EXPECT_EQ(avi.index.size(), avi.frames.size()) << path;
    const uint32_t frameBytes = static_cast<uint32_t>((width * 3 + 3) / 4 * 4 * height);
    for (size_t k = 0; k < avi.frames.size(); ++k) {
        EXPECT_EQ(avi.frames[k].size, frameBytes) << path << " frame " << k;
        if (k < avi.index.size()) {
            EXPECT_EQ(avi.index[k].offset, avi.frames[k].moviOffset) << path << " entry " << k;
        }
    }
    if (avi.mainHeader != 0) {
        EXPECT_EQ(le32(bytes, avi.mainHeader + 16), avi.frames.size()) << "total frames";
    }
    return avi.frames.size();
}

}  // namespace tavrin::testing
