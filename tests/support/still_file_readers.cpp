/*
 * Reads the tests' image files back without the writers' code. readBmp takes the headers and rows
 * straight from the bytes with the little-endian helpers. readJpeg, readPng and readTiff hand the
 * file to libjpeg, libpng and libtiff and copy the decoded samples into a Picture, top row first.
 * The JPEG and PNG paths keep one decode's library state in a small struct, and catch library
 * errors by a longjmp back to a setjmp in the decode function, so the reader returns an empty
 * optional. Row buffers have a fixed size set by the caller, and files whose rows would not fit
 * are refused.
 */
#include "support/still_file_readers.h"

#include <png.h>
#include <tiffio.h>

#include <csetjmp>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>

#include <jpeglib.h>

namespace tavrin::fileio::testing {

namespace {

// Four bytes starting at at, least significant first; the caller keeps at + 3 inside b. Bytes 36
// 00 00 00 give 54.
uint32_t le32(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint32_t>(b[at]) | static_cast<uint32_t>(b[at + 1]) << 8 |
           static_cast<uint32_t>(b[at + 2]) << 16 | static_cast<uint32_t>(b[at + 3]) << 24;
}

// Two bytes, least significant first; 01 00 gives 1.
uint16_t le16(const std::vector<uint8_t>& b, size_t at) {
    return static_cast<uint16_t>(b[at] | b[at + 1] << 8);
}

// Closes the fopen'd file on every return of readJpeg and readPng.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

// ---- JPEG ----------------------------------------------------------------

struct JpegErrors {
    // Must stay first: jpegFailed casts info->err, which points here, back to the whole JpegErrors
    // to reach recovery.
    jpeg_error_mgr manager;
    std::jmp_buf recovery;
};

// Takes the place of libjpeg's error_exit and jumps to the setjmp in decodeJpeg, which destroys
// the decompressor and returns false.
[[noreturn]] void jpegFailed(j_common_ptr info) {
    std::longjmp(reinterpret_cast<JpegErrors*>(info->err)->recovery, 1);
}

// State of one JPEG decode; row is set to the caller's buffer only after its size has been
// checked.
struct JpegRead {
    jpeg_decompress_struct info;
    JpegErrors errors;
    FILE* file;
    JpegFile* result;
    JSAMPLE* row;
};

// Decodes one scanline at a time into row and appends width × channels samples; a 640-wide RGB
// picture adds 1920 samples per row.
void readJpegScanlines(JpegRead& read) {
    Picture& picture = read.result->picture;
    while (read.info.output_scanline < read.info.output_height) {
        JSAMPROW rows[1] = {read.row};
        jpeg_read_scanlines(&read.info, rows, 1);
        for (int32_t i = 0; i < picture.width * picture.channels; ++i) {
            picture.samples.push_back(read.row[i]);
        }
    }
}

// Needs the row buffer from the caller once the size is known; false on a
// decoding error.
bool decodeJpeg(JpegRead& read, std::vector<JSAMPLE>& rowStorage) {
    // The error manager must be in place before jpeg_create_decompress, which can already report
    // errors through it.
    read.info.err = jpeg_std_error(&read.errors.manager);
    read.errors.manager.error_exit = jpegFailed;
    // Returns 0 when first called and nonzero when jpegFailed jumps back after an error in any
    // later libjpeg call.
    if (setjmp(read.errors.recovery) != 0) {
        jpeg_destroy_decompress(&read.info);
        return false;
    }
    jpeg_create_decompress(&read.info);
    jpeg_stdio_src(&read.info, read.file);
    jpeg_read_header(&read.info, TRUE);
    JpegFile& result = *read.result;
    result.progressive = read.info.progressive_mode != 0;
    result.grayscale = read.info.jpeg_color_space == JCS_GRAYSCALE;
    for (int t = 0; t < 2; ++t) {
        if (const JQUANT_TBL* table = read.info.quant_tbl_ptrs[t]) {
            auto& out = t == 0 ? result.quant0 : result.quant1;
            // Natural order: entry 0 is the DC step.
            out.assign(table->quantval, table->quantval + DCTSIZE2);
        }
    }
    // No smoothing across block edges, so flat blocks come back flat.
    read.info.do_fancy_upsampling = FALSE;
    // Asking for gray or RGB output makes output_components 1 or 3, the channel count of the
    // picture.
    read.info.out_color_space = result.grayscale ? JCS_GRAYSCALE : JCS_RGB;
    jpeg_start_decompress(&read.info);
    result.picture.width = static_cast<int32_t>(read.info.output_width);
    result.picture.height = static_cast<int32_t>(read.info.output_height);
    result.picture.channels = read.info.output_components;
    // Storage of 65536 samples holds RGB rows up to 21845 pixels wide; a wider picture gives false
    // instead of overrunning the buffer.
    if (rowStorage.size() < read.info.output_width * read.info.output_components) {
        jpeg_destroy_decompress(&read.info);
        return false;
    }
    read.row = rowStorage.data();
    readJpegScanlines(read);
    jpeg_finish_decompress(&read.info);
    jpeg_destroy_decompress(&read.info);
    return true;
}

// ---- PNG -----------------------------------------------------------------

struct PngRead {
    png_structp png;
    png_infop info;
    FILE* file;
    PngFile* result;
    png_bytep row;
    size_t rowCapacity;
};

// libpng calls this on an error; png_longjmp goes back to the setjmp in decodePng, and its false
// lets readPng still destroy the structs.
void pngFailed(png_structp png, png_const_charp) {
    png_longjmp(png, 1);
}

// At bit depth 16 each sample is two bytes, most significant first, so 0x12 0x34 becomes 0x1234;
// otherwise one byte per sample.
void readPngRows(PngRead& read) {
    Picture& picture = read.result->picture;
    const bool wide = read.result->bitDepth == 16;
    const size_t count = static_cast<size_t>(picture.width) * picture.channels;
    for (int32_t r = 0; r < picture.height; ++r) {
        png_read_row(read.png, read.row, nullptr);
        for (size_t i = 0; i < count; ++i) {
            picture.samples.push_back(
                wide ? static_cast<uint16_t>(read.row[2 * i] << 8 | read.row[2 * i + 1])
                     : read.row[i]);
        }
    }
}

bool decodePng(PngRead& read) {
    // Nonzero only after pngFailed jumped back; readPng frees the structs afterwards.
    if (setjmp(png_jmpbuf(read.png)) != 0) {
        return false;
    }
    png_init_io(read.png, read.file);
    png_read_info(read.png, read.info);
    PngFile& result = *read.result;
    result.picture.width = static_cast<int32_t>(png_get_image_width(read.png, read.info));
    result.picture.height = static_cast<int32_t>(png_get_image_height(read.png, read.info));
    result.picture.channels = png_get_channels(read.png, read.info);
    result.bitDepth = png_get_bit_depth(read.png, read.info);
    result.colourType = png_get_color_type(read.png, read.info);
    result.interlace = png_get_interlace_type(read.png, read.info);
    // Refuses rows over rowCapacity bytes and interlaced files, because readPngRows reads every
    // row once, top to bottom.
    if (png_get_rowbytes(read.png, read.info) > read.rowCapacity || result.interlace != 0) {
        return false;
    }
    readPngRows(read);
    png_read_end(read.png, nullptr);
    return true;
}

}  // namespace

// A file that cannot be opened gives an empty vector, which readBmp turns into nullopt.
std::vector<uint8_t> readFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::optional<BmpFile> readBmp(const std::string& path) {
    const std::vector<uint8_t> b = readFileBytes(path);
    // 54 bytes: the 14-byte file header and the 40-byte bitmap header read below.
    if (b.size() < 54) {
        return std::nullopt;
    }
    BmpFile f;
    f.fileLength = b.size();
    f.type = std::string(b.begin(), b.begin() + 2);
    f.size = le32(b, 2);
    f.reserved1 = le16(b, 6);
    f.reserved2 = le16(b, 8);
    f.pixelOffset = le32(b, 10);
    f.headerSize = le32(b, 14);
    f.width = static_cast<int32_t>(le32(b, 18));
    f.height = static_cast<int32_t>(le32(b, 22));
    f.planes = le16(b, 26);
    f.bitCount = le16(b, 28);
    f.compression = le32(b, 30);
    f.sizeImage = le32(b, 34);
    f.xPelsPerMeter = static_cast<int32_t>(le32(b, 38));
    f.yPelsPerMeter = static_cast<int32_t>(le32(b, 42));
    f.clrUsed = le32(b, 46);
    f.clrImportant = le32(b, 50);
    // Refuses top-down files (negative height), pixels outside the file, and a gap before the
    // pixels that is not whole 4-byte colour entries.
    if (f.width <= 0 || f.height <= 0 || f.pixelOffset < 54 || f.pixelOffset > b.size() ||
        (f.pixelOffset - 54) % 4 != 0) {
        return std::nullopt;
    }
    for (size_t at = 54; at < f.pixelOffset; at += 4) {
        f.palette.push_back(le32(b, at));
    }
    // Each row is padded to 4 bytes: 3 pixels at 24 bits take 9 bytes, stored as 12.
    const size_t stride = (static_cast<size_t>(f.width) * f.bitCount / 8 + 3) / 4 * 4;
    if (b.size() < f.pixelOffset + stride * f.height) {
        return std::nullopt;
    }
    // Bottom-up: the first stored row is the bottom of the picture.
    for (int32_t k = f.height - 1; k >= 0; --k) {
        // Stored row k starts k strides after pixelOffset; going from the last stored row down to
        // the first puts the top of the picture in rows[0].
        const auto start = b.begin() + static_cast<std::ptrdiff_t>(f.pixelOffset + stride * k);
        f.rows.emplace_back(start, start + static_cast<std::ptrdiff_t>(stride));
    }
    return f;
}

std::optional<JpegFile> readJpeg(const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    JpegFile result;
    auto read = std::make_unique<JpegRead>();
    read->file = file.get();
    read->result = &result;
    // Room for 65536 samples per row; decodeJpeg checks the real row against it.
    std::vector<JSAMPLE> rowStorage(1 << 16);
    if (!decodeJpeg(*read, rowStorage)) {
        return std::nullopt;
    }
    return result;
}

std::optional<PngFile> readPng(const std::string& path) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        return std::nullopt;
    }
    // pngFailed handles errors; no warning handler is given.
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, pngFailed, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    if (info == nullptr) {
        png_destroy_read_struct(&png, nullptr, nullptr);
        return std::nullopt;
    }
    PngFile result;
    // Room for 262144 bytes per row; decodePng refuses wider rows.
    std::vector<png_byte> row(1 << 18);
    PngRead read{png, info, file.get(), &result, row.data(), row.size()};
    const bool ok = decodePng(read);
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) {
        return std::nullopt;
    }
    return result;
}

std::optional<TiffFile> readTiff(const std::string& path) {
    // The files have a fourth sample without ExtraSamples, which libtiff
    // reports as a warning; the tests check the samples themselves.
    TIFFSetWarningHandler(nullptr);
    // "c": one strip stays one strip; libtiff would split a large one.
    TIFF* tiff = TIFFOpen(path.c_str(), "rc");
    if (tiff == nullptr) {
        return std::nullopt;
    }
    // Closes the file on every return after a successful open.
    std::unique_ptr<TIFF, void (*)(TIFF*)> closer(tiff, TIFFClose);
    TiffFile f;
    uint32_t width = 0;
    uint32_t height = 0;
    TIFFGetField(tiff, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tiff, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(tiff, TIFFTAG_BITSPERSAMPLE, &f.bitsPerSample);
    TIFFGetField(tiff, TIFFTAG_SAMPLESPERPIXEL, &f.samplesPerPixel);
    TIFFGetField(tiff, TIFFTAG_PHOTOMETRIC, &f.photometric);
    TIFFGetField(tiff, TIFFTAG_COMPRESSION, &f.compression);
    TIFFGetField(tiff, TIFFTAG_PLANARCONFIG, &f.planarConfig);
    f.strips = TIFFNumberOfStrips(tiff);
    f.byteSwapped = TIFFIsByteSwapped(tiff) != 0;
    f.picture.width = static_cast<int32_t>(width);
    f.picture.height = static_cast<int32_t>(height);
    f.picture.channels = f.samplesPerPixel;
    const tmsize_t size = TIFFStripSize(tiff);
    std::vector<uint8_t> strip(static_cast<size_t>(size));
    // Only single-strip files are read, and the strip must decode to its full size.
    if (f.strips != 1 || TIFFReadEncodedStrip(tiff, 0, strip.data(), size) != size) {
        return std::nullopt;
    }
    const size_t count = static_cast<size_t>(width) * height * f.samplesPerPixel;
    // Makes sure the strip holds every sample at the stated bit depth before they are read.
    if (strip.size() < count * f.bitsPerSample / 8) {
        return std::nullopt;
    }
    // At 16 bits the first byte of each pair is the low one; 0x34 0x12 gives 0x1234.
    for (size_t i = 0; i < count; ++i) {
        f.picture.samples.push_back(
            f.bitsPerSample == 16 ? static_cast<uint16_t>(strip[2 * i] | strip[2 * i + 1] << 8)
                                  : strip[i]);
    }
    return f;
}

}  // namespace tavrin::fileio::testing
