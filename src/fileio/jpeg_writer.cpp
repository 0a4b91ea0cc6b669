#include "fileio/jpeg_writer.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>

#include "fileio/output_file.h"
#include "imaging/depth_conversions.h"

namespace tavrin::fileio {

namespace {

// The error manager with the point that a fatal libjpeg error returns to,
// instead of ending the process.
struct JpegErrors {
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
};

// libjpeg's warnings would go to the host program's terminal.
void keepQuiet(j_common_ptr) {}

[[noreturn]] void returnToWriter(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->recovery, 1);
}

// Everything one compression touches. It lives outside the function that
// sets the recovery point, so nothing of it is lost when libjpeg jumps back.
struct JpegJob {
    jpeg_compress_struct info;
    JpegErrors errors;
    FILE* file;
    const imaging::ImageBuffer* image;
    uint8_t* row;  // one scanline: width x components bytes
    int components;
    int quality;
    bool progressive;
};

// Converts image row r into the scanline: gray bytes, or R, G, B.
void fillScanline(const imaging::ImageBuffer& image, int32_t r, uint8_t* row, int components) {
    const imaging::PixelRect rect{0, r, image.width(), r + 1};
    const auto rowBytes = static_cast<uint32_t>(image.width()) * static_cast<uint32_t>(components);
    const uint8_t* source = image.pixels();
    const uint16_t depth = image.bytesPerPixel();
    const uint32_t stride = image.stride();
    switch (image.bitsPerPixel()) {
        case 8:
            std::memcpy(row, image.row(r), rowBytes);
            return;
        case 16:
            imaging::convert16To8(row, source, rect, 0, 0, 1, depth, rowBytes, stride, nullptr,
                                  nullptr);
            return;
        case 24:
            imaging::swapChannels24(row, source, rect, 0, 0, 3, depth, rowBytes, stride, nullptr,
                                    nullptr);
            return;
        case 32:
            imaging::convert32To24(row, source, rect, 0, 0, 3, depth, rowBytes, stride, nullptr,
                                   nullptr);
            break;
        default:  // 48 and 64
            imaging::convert48Or64To24(row, source, rect, 0, 0, 3, depth, rowBytes, stride, nullptr,
                                       nullptr);
            break;
    }
    // B, G, R to R, G, B in place.
    const imaging::PixelRect whole{0, 0, image.width(), 1};
    imaging::swapChannels24(row, row, whole, 0, 0, 3, 3, rowBytes, rowBytes, nullptr, nullptr);
}

// Runs the whole compression. A fatal libjpeg error jumps back here and
// ends it with false; this function and the libjpeg calls below it hold no
// object with a destructor, so nothing is skipped by the jump.
bool compress(JpegJob& job) {
    job.info.err = jpeg_std_error(&job.errors.manager);
    job.errors.manager.error_exit = returnToWriter;
    job.errors.manager.output_message = keepQuiet;
    if (setjmp(job.errors.recovery) != 0) {
        jpeg_destroy_compress(&job.info);
        return false;
    }
    jpeg_create_compress(&job.info);
    jpeg_stdio_dest(&job.info, job.file);
    job.info.image_width = static_cast<JDIMENSION>(job.image->width());
    job.info.image_height = static_cast<JDIMENSION>(job.image->height());
    job.info.input_components = job.components;
    job.info.in_color_space = job.components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_set_defaults(&job.info);
    jpeg_set_quality(&job.info, job.quality, TRUE);
    if (job.progressive) {
        jpeg_simple_progression(&job.info);
    }
    jpeg_start_compress(&job.info, TRUE);
    while (job.info.next_scanline < job.info.image_height) {
        fillScanline(*job.image, static_cast<int32_t>(job.info.next_scanline), job.row,
                     job.components);
        JSAMPROW rows[1] = {job.row};
        jpeg_write_scanlines(&job.info, rows, 1);
    }
    jpeg_finish_compress(&job.info);
    jpeg_destroy_compress(&job.info);
    return true;
}

int componentsFor(uint16_t bitsPerPixel) {
    switch (bitsPerPixel) {
        case 8:
        case 16:
            return 1;
        case 24:
        case 32:
        case 48:
        case 64:
            return 3;
        default:
            return 0;
    }
}

}  // namespace

bool writeJpeg(const char* name, const imaging::ImageBuffer& image, int quality, bool progressive) {
    const int components = componentsFor(image.bitsPerPixel());
    if (name == nullptr || image.empty() || image.width() <= 0 || image.height() <= 0 ||
        components == 0) {
        return false;
    }
    const size_t rowBytes = static_cast<size_t>(image.width()) * static_cast<size_t>(components);
    std::unique_ptr<uint8_t[]> row(new (std::nothrow) uint8_t[rowBytes]);
    auto job = std::unique_ptr<JpegJob>(new (std::nothrow) JpegJob{});
    if (!row || !job) {
        return false;
    }
    job->file = std::fopen(name, "wb");
    if (job->file == nullptr) {
        return false;
    }
    job->image = &image;
    job->row = row.get();
    job->components = components;
    job->quality = quality;
    job->progressive = progressive;
    bool written = compress(*job);
    // The last bytes reach the disk on closing; a failure there fails the save.
    written = std::fclose(job->file) == 0 && written;
    if (!written) {
        removePartialFile(name);
    }
    return written;
}

}  // namespace tavrin::fileio
