// A small reader of RIFF/AVI files for the tests: it walks the chunk tree as
// a player would (sizes, list types, even padding) and collects the headers,
// the frame chunks of the movi list and the idx1 entries. Written apart from
// the writer so that a fault in one is not mirrored in the other.
#pragma once

#include <cstdint>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace tavrin::fileio::avi_test {

inline std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary | std::ios::ate);
    std::vector<uint8_t> bytes(in ? static_cast<size_t>(in.tellg()) : 0);
    in.seekg(0);
    in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

inline uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return uint32_t{b.at(at)} | uint32_t{b.at(at + 1)} << 8 | uint32_t{b.at(at + 2)} << 16 |
           uint32_t{b.at(at + 3)} << 24;
}

inline uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b.at(at) | b.at(at + 1) << 8);
}

inline std::string fourcc(const std::vector<uint8_t>& b, size_t at) {
    return std::string(reinterpret_cast<const char*>(b.data() + at), 4);
}

struct ParsedChunk {
    std::string id;
    size_t dataOffset = 0;  // file offset of the payload
    uint32_t size = 0;
    size_t moviOffset = 0;  // offset of the chunk id from the "movi" list type
};

struct ParsedIndexEntry {
    std::string id;
    uint32_t flags = 0;
    uint32_t offset = 0;
    uint32_t length = 0;
};

struct ParsedAvi {
    std::string error;  // empty when the structure is sound
    uint32_t riffSize = 0;
    size_t mainHeader = 0;  // file offsets of the avih, strh and strf payloads
    size_t streamHeader = 0;
    size_t streamFormat = 0;
    size_t moviType = 0;  // file offset of "movi"
    uint32_t moviSize = 0;
    std::vector<ParsedChunk> frames;
    bool hasIndex = false;
    std::vector<ParsedIndexEntry> index;
};

namespace detail {

// Walks the chunks of [begin, end); lists are entered.
inline void walk(const std::vector<uint8_t>& b, size_t begin, size_t end, ParsedAvi& avi,
                 size_t moviBase) {
    size_t at = begin;
    while (at < end && avi.error.empty()) {
        if (end - at < 8) {
            avi.error = "truncated chunk header at " + std::to_string(at);
            return;
        }
        const std::string id = fourcc(b, at);
        const uint32_t size = le32(b, at + 4);
        const size_t data = at + 8;
        if (size > end - data) {
            avi.error = "chunk " + id + " at " + std::to_string(at) + " passes its parent";
            return;
        }
        if (id == "LIST") {
            if (size < 4) {
                avi.error = "LIST without type";
                return;
            }
            const std::string type = fourcc(b, data);
            if (type == "movi") {
                avi.moviType = data;
                avi.moviSize = size;
            }
            walk(b, data + 4, data + size, avi, type == "movi" ? data : moviBase);
        } else if (id == "avih") {
            avi.mainHeader = data;
        } else if (id == "strh") {
            avi.streamHeader = data;
        } else if (id == "strf") {
            avi.streamFormat = data;
        } else if (id == "idx1") {
            avi.hasIndex = true;
            if (size % 16 != 0) {
                avi.error = "idx1 size not a multiple of 16";
                return;
            }
            for (size_t e = data; e < data + size; e += 16) {
                avi.index.push_back(
                    {fourcc(b, e), le32(b, e + 4), le32(b, e + 8), le32(b, e + 12)});
            }
        } else if (moviBase != 0) {
            avi.frames.push_back({id, data, size, at - moviBase});
        }
        at = data + size + (size & 1);
    }
}

}  // namespace detail

inline ParsedAvi parseAvi(const std::vector<uint8_t>& b) {
    ParsedAvi avi;
    if (b.size() < 12 || fourcc(b, 0) != "RIFF" || fourcc(b, 8) != "AVI ") {
        avi.error = "not a RIFF AVI file";
        return avi;
    }
    avi.riffSize = le32(b, 4);
    if (avi.riffSize < 4 || avi.riffSize > b.size() - 8) {
        avi.error = "RIFF size " + std::to_string(avi.riffSize) + " does not fit the file";
        return avi;
    }
    detail::walk(b, 12, 8 + size_t{avi.riffSize}, avi, 0);
    if (avi.error.empty() && (avi.mainHeader == 0 || avi.streamHeader == 0 ||
                              avi.streamFormat == 0 || avi.moviType == 0)) {
        avi.error = "a header or the movi list is missing";
    }
    return avi;
}

}  // namespace tavrin::fileio::avi_test
