/*
 * Maps --format names and file-name endings to SDK file types, and checks a saved file's first
 * bytes against known signatures. kFormats is the one list behind lookups, the usage names and
 * iteration, while kSignatures may list a type more than once.
 */
#include "still_formats.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

#include "TavrinSdk.h"

namespace tavrin::cli {

namespace {

// Order matters: stillFormatNames joins the names in this order, and the first entry with a given
// name wins.
constexpr StillFormat kFormats[] = {
    {"bmp", TAVRIN_FILE_BMP, ".bmp", "still.bmp"},
    {"raw", TAVRIN_FILE_RAW, ".raw", "still.raw"},
    {"jpeg100", TAVRIN_FILE_JPEG_100, ".jpg", "still-q100.jpg"},
    {"jpeg70", TAVRIN_FILE_JPEG_70, ".jpg", "still-q70.jpg"},
    {"jpeg20", TAVRIN_FILE_JPEG_20, ".jpg", "still-q20.jpg"},
    {"png", TAVRIN_FILE_PNG, ".png", "still.png"},
    {"tiff", TAVRIN_FILE_TIFF, ".tif", "still.tif"},
};

// The three JPEG qualities share one signature, and raw has none, so any non-empty raw file
// passes.
struct Signature {
    int32_t fileType;
    const char* bytes;
    size_t length;
};

// TIFF files begin with either byte order; both are listed.
constexpr Signature kSignatures[] = {
    {TAVRIN_FILE_BMP, "BM", 2},
    {TAVRIN_FILE_JPEG_100, "\xFF\xD8\xFF", 3},
    {TAVRIN_FILE_JPEG_70, "\xFF\xD8\xFF", 3},
    {TAVRIN_FILE_JPEG_20, "\xFF\xD8\xFF", 3},
    {TAVRIN_FILE_PNG, "\x89PNG\r\n\x1A\n", 8},
    {TAVRIN_FILE_TIFF, "II*\0", 4},
    {TAVRIN_FILE_TIFF, "MM\0*", 4},
};

// Only the text is lower-cased, so endings must be written in lower case; "SHOT.JPG" matches
// ".jpg".
bool endsWith(const std::string& text, const char* ending) {
    const size_t length = std::strlen(ending);
    if (text.size() < length) {
        return false;
    }
    return std::equal(
        text.end() - static_cast<std::ptrdiff_t>(length), text.end(), ending,
        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

}  // namespace

std::span<const StillFormat> stillFormats() {
    return kFormats;
}

const StillFormat* findStillFormat(const std::string& name) {
    for (const StillFormat& format : kFormats) {
        if (name == format.name) {
            return &format;
        }
    }
    return nullptr;
}

const StillFormat* stillFormatForFileName(const std::string& fileName) {
    struct Ending {
        const char* ending;
        const char* format;
    };
    // Endings are tried in order and the first match wins; ".jpg" and ".jpeg" both give quality
    // 100.
    constexpr Ending kEndings[] = {{".bmp", "bmp"},      {".raw", "raw"}, {".jpg", "jpeg100"},
                                   {".jpeg", "jpeg100"}, {".png", "png"}, {".tif", "tiff"},
                                   {".tiff", "tiff"}};
    for (const Ending& ending : kEndings) {
        if (endsWith(fileName, ending.ending)) {
            return findStillFormat(ending.format);
        }
    }
    return nullptr;
}

std::string stillFormatNames() {
    std::string names;
    for (const StillFormat& format : kFormats) {
        // A separator goes before every name except the first.
        names += names.empty() ? "" : "|";
        names += format.name;
    }
    return names;
}

bool hasFormatSignature(const StillFormat& format, const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    // Eight bytes is the longest signature; a shorter file leaves gcount smaller, and a missing
    // file reads none.
    char first[8] = {};
    file.read(first, sizeof first);
    const auto got = static_cast<size_t>(file.gcount());
    bool anySignature = false;
    for (const Signature& signature : kSignatures) {
        if (signature.fileType != format.fileType) {
            continue;
        }
        anySignature = true;
        // A signature longer than the bytes actually read can never match.
        if (got >= signature.length && std::memcmp(first, signature.bytes, signature.length) == 0) {
            return true;
        }
    }
    // A type with no listed signature passes when at least one byte was read; a missing or empty
    // file still fails.
    return !anySignature && got > 0;
}

}  // namespace tavrin::cli
