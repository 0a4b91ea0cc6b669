// The still-image formats of Tavrin_SaveImage as the command line names
// them, with the first bytes each file type begins with.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace tavrin::cli {

struct StillFormat {
    const char* name;       // as given to --format
    int32_t fileType;       // TAVRIN_FILE_*
    const char* extension;  // usual file name ending
    const char* demoName;   // file name in the demonstration's output
};

std::span<const StillFormat> stillFormats();
const StillFormat* findStillFormat(const std::string& name);
// The format a file name's ending suggests (.bmp, .raw, .jpg or .jpeg for
// quality 100, .png, .tif or .tiff); nullptr for any other name.
const StillFormat* stillFormatForFileName(const std::string& fileName);
// "bmp|raw|..." for usage texts.
std::string stillFormatNames();

// Whether the file at path begins as files of the format do (raw files have
// no header: any file will do).
bool hasFormatSignature(const StillFormat& format, const std::string& path);

}  // namespace tavrin::cli
