#include "fileio/png_writer.h"

#include <png.h>

#include <cstdio>
#include <memory>
#include <new>

#include "fileio/output_file.h"
#include "imaging/depth_conversions.h"
#include "imaging/image_buffer.h"

namespace tavrin::fileio {

namespace {

struct PngFormat {
    uint16_t bitsPerPixel;
    int colourType;
    int bitDepth;
    // Widens one row into the row buffer; null when rows go out as they are.
    imaging::PixelRoutine widen;
};

const PngFormat kFormats[] = {
    {8, PNG_COLOR_TYPE_GRAY, 8, nullptr},
    {16, PNG_COLOR_TYPE_GRAY, 16, imaging::widen16},
    {24, PNG_COLOR_TYPE_RGB, 8, nullptr},
    {32, PNG_COLOR_TYPE_RGB_ALPHA, 8, imaging::copy32InvertFourth},
    {48, PNG_COLOR_TYPE_RGB, 16, imaging::widen48},
    {64, PNG_COLOR_TYPE_RGB_ALPHA, 16, imaging::widen64},
};

const PngFormat* formatFor(uint16_t bitsPerPixel) {
    for (const PngFormat& format : kFormats) {
        if (format.bitsPerPixel == bitsPerPixel) {
            return &format;
        }
    }
    return nullptr;
}

// Everything one encoding touches. It lives outside the function that sets
// the recovery point, so nothing of it is lost when libpng jumps back.
struct PngJob {
    png_structp png;
    png_infop info;
    FILE* file;
    const PngFormat* format;
    const uint8_t* pixels;
    int32_t width;
    int32_t height;
    uint32_t stride;
    uint8_t* row;  // one widened row, or null when no widening is needed
};

// The failure reaches the caller as a false return; a library has no
// business writing into its host program's terminal, so libpng's messages,
// errors and warnings alike, go nowhere.
void reportError(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

void ignoreWarning(png_structp, png_const_charp) {}

void writeRows(PngJob& job) {
    const uint16_t bytesPerPixel = job.format->bitsPerPixel / 8;
    for (int32_t r = 0; r < job.height; ++r) {
        const uint8_t* source = job.pixels + static_cast<size_t>(r) * job.stride;
        if (job.format->widen != nullptr) {
            const imaging::PixelRect rect{0, r, job.width, r + 1};
            job.format->widen(job.row, job.pixels, rect, 0, 0, bytesPerPixel, bytesPerPixel,
                              job.stride, job.stride, nullptr, nullptr);
            source = job.row;
        }
        png_write_row(job.png, source);
    }
}

// Runs the whole encoding. A libpng error jumps back here and ends it with
// false; this function and the calls below it hold no object with a
// destructor, so nothing is skipped by the jump.
bool encode(PngJob& job) {
    if (setjmp(png_jmpbuf(job.png)) != 0) {
        return false;
    }
    png_init_io(job.png, job.file);
    png_set_IHDR(job.png, job.info, static_cast<png_uint_32>(job.width),
                 static_cast<png_uint_32>(job.height), job.format->bitDepth, job.format->colourType,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(job.png, job.info);
    // The buffers hold B, G, R in little-endian words; PNG wants R, G, B
    // with the most significant byte first.
    png_set_bgr(job.png);
    if (job.format->bitDepth == 16) {
        png_set_swap(job.png);
    }
    writeRows(job);
    png_write_end(job.png, job.info);
    return true;
}

// Owns the libpng structures of one encoding.
class PngStructures {
  public:
    PngStructures() {
        png_ = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, reportError, ignoreWarning);
        if (png_ != nullptr) {
            info_ = png_create_info_struct(png_);
        }
    }
    ~PngStructures() {
        if (png_ != nullptr) {
            png_destroy_write_struct(&png_, info_ != nullptr ? &info_ : nullptr);
        }
    }
    PngStructures(const PngStructures&) = delete;
    PngStructures& operator=(const PngStructures&) = delete;

    bool valid() const { return png_ != nullptr && info_ != nullptr; }
    png_structp png() const { return png_; }
    png_infop info() const { return info_; }

  private:
    png_structp png_ = nullptr;
    png_infop info_ = nullptr;
};

}  // namespace

bool writePng(const char* name, const uint8_t* pixels, int32_t width, int32_t height,
              uint16_t bitsPerPixel) {
    const PngFormat* format = formatFor(bitsPerPixel);
    if (name == nullptr || pixels == nullptr || width <= 0 || height <= 0 || format == nullptr) {
        return false;
    }
    const uint32_t stride = imaging::strideFor(width, bitsPerPixel);
    std::unique_ptr<uint8_t[]> row;
    if (format->widen != nullptr) {
        row.reset(new (std::nothrow) uint8_t[stride]);
        if (!row) {
            return false;
        }
    }
    PngStructures structures;
    if (!structures.valid()) {
        return false;
    }
    PngJob job{structures.png(), structures.info(), nullptr, format, pixels, width, height,
               stride,           row.get()};
    job.file = std::fopen(name, "wb");
    if (job.file == nullptr) {
        return false;
    }
    bool written = encode(job);
    written = std::fclose(job.file) == 0 && written;
    if (!written) {
        removePartialFile(name);
    }
    return written;
}

}  // namespace tavrin::fileio
