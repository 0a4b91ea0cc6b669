/*
 * Reads the first 72 bytes of a file and checks that it begins as an AVI file with a main header.
 * If it does, it decodes the frame rate, frame count and frame size from fixed little-endian
 * offsets. It calls the recording finished only when the RIFF size plus 8 equals the file length
 * and at least one frame is counted.
 */
#include "avi_summary.h"

#include <cstring>
#include <fstream>

namespace tavrin::cli {

namespace {

// The height field at offset 68 is the last one read, so 72 bytes are needed; shorter files are
// rejected before the read.
constexpr size_t kHeaderBytes = 72;

uint32_t littleEndian32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 |
           uint32_t(bytes[3]) << 24;
}

}  // namespace

std::optional<AviSummary> readAviSummary(const std::string& path) {
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    if (!file) {
        return std::nullopt;
    }
    AviSummary summary;
    // The file was opened at its end (ios::ate), so tellg gives its length; the seekg(0) below
    // returns to the start before reading.
    summary.fileBytes = static_cast<uint64_t>(file.tellg());
    unsigned char header[kHeaderBytes];
    file.seekg(0);
    if (summary.fileBytes < kHeaderBytes ||
        !file.read(reinterpret_cast<char*>(header), kHeaderBytes)) {
        return std::nullopt;
    }
    if (std::memcmp(header, "RIFF", 4) != 0 || std::memcmp(header + 8, "AVI ", 4) != 0 ||
        std::memcmp(header + 24, "avih", 4) != 0) {
        return std::nullopt;
    }
    summary.microsecondsPerFrame = littleEndian32(header + 32);
    summary.frames = littleEndian32(header + 48);
    summary.width = littleEndian32(header + 64);
    summary.height = littleEndian32(header + 68);
    // For example, a 1,000,008-byte file whose size field reads 1,000,000 and whose frame count is
    // 60 is finished. The widening to 64 bits keeps size + 8 from wrapping.
    summary.finished =
        uint64_t(littleEndian32(header + 4)) + 8 == summary.fileBytes && summary.frames > 0;
    return summary;
}

}  // namespace tavrin::cli
