/*
 * Reads a PNG or JPEG file into an RgbPicture of packed 8-bit R, G, B samples. readPictureFile
 * opens the file only to read its first eight bytes, closes it, and then passes the path to
 * readPng or readJpeg by signature, and each decoder opens the file again. Both decoders refuse
 * empty pictures and pictures over kMaxPixels before allocating. Both write into picture only
 * after decoding has succeeded, so a failure leaves it as it was. Errors reach the caller only as
 * text, through setError, which does nothing when the error pointer is null.
 */
#include "sim/picture_file.h"

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>

#include <jpeglib.h>
#include <png.h>

namespace tavrin::sim {

namespace {

// Pictures larger than this are refused rather than decoded: the scene only
// keeps 656 x 494 samples of them.
constexpr uint64_t kMaxPixels = uint64_t{1} << 26;

// Deleter that lets FilePtr close the file on every return path; unique_ptr never calls it for a
// null pointer, so a failed fopen needs no extra check.
struct FileCloser {
    void operator()(FILE* file) const { std::fclose(file); }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

void setError(std::string* error, const std::string& text) {
    if (error != nullptr) {
        *error = text;
    }
}

// Uses libpng's simplified API: begin_read reads only the header, and setting the format to
// PNG_FORMAT_RGB before finish_read makes libpng convert gray, palette, 16-bit and alpha input to
// 3 bytes per pixel.
bool readPng(const std::string& path, RgbPicture& picture, std::string* error) {
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) {
        setError(error, std::string("PNG: ") + image.message);
        return false;
    }
    // The product is formed in 64 bits so it cannot wrap before the comparison: 8192 x 8192 = 2^26
    // passes, 8193 x 8192 is refused.
    if (image.width == 0 || image.height == 0 ||
        uint64_t{image.width} * image.height > kMaxPixels) {
        png_image_free(&image);
        setError(error, "PNG: unsupported picture size");
        return false;
    }
    // Set after begin_read, which had filled format with the file's own layout; PNG_IMAGE_SIZE
    // then gives width * height * 3.
    image.format = PNG_FORMAT_RGB;
    std::vector<uint8_t> rgb(PNG_IMAGE_SIZE(image));
    // Row stride 0 means packed rows; the message is copied before png_image_free releases the
    // read state.
    if (png_image_finish_read(&image, nullptr, rgb.data(), 0, nullptr) == 0) {
        setError(error, std::string("PNG: ") + image.message);
        png_image_free(&image);
        return false;
    }
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.rgb = std::move(rgb);
    return true;
}

// libjpeg reports fatal errors through error_exit, which must not return:
// it jumps back to the decoder's entry with the message saved.
struct JpegErrorManager {
    // Must stay the first member: jpegErrorExit casts the library's pointer to base back to the
    // whole manager.
    jpeg_error_mgr base;
    std::jmp_buf jump;
    char message[JMSG_LENGTH_MAX];
};

// Formats the message into manager->message before jumping, because the decoder's error branch
// reports only that buffer.
void jpegErrorExit(j_common_ptr info) {
    auto* manager = reinterpret_cast<JpegErrorManager*>(info->err);
    (*info->err->format_message)(info, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings about damaged data would go to stderr; the library never prints,
// and the picture decodes as well as it can.
void jpegStaySilent(j_common_ptr /*info*/) {}

// Decodes into rgb (resized here). Only plain data lives in this frame, so
// the jump back from an error skips no destructor.
bool decodeJpeg(FILE* file, std::vector<uint8_t>& rgb, int& width, int& height,
                std::string* error) {
    jpeg_decompress_struct info;
    JpegErrorManager manager;
    info.err = jpeg_std_error(&manager.base);
    manager.base.error_exit = jpegErrorExit;
    manager.base.output_message = jpegStaySilent;
    // Starts empty so an error that formats nothing still reports a terminated string.
    manager.message[0] = '\0';
    // Returns 0 on setup; a longjmp from jpegErrorExit returns here with 1.
    if (setjmp(manager.jump) != 0) {
        jpeg_destroy_decompress(&info);
        setError(error, std::string("JPEG: ") + manager.message);
        return false;
    }
    jpeg_create_decompress(&info);
    jpeg_stdio_src(&info, file);
    jpeg_read_header(&info, TRUE);
    // Set between reading the header and starting decompression, so the library converts the
    // file's colour space to RGB.
    info.out_color_space = JCS_RGB;
    jpeg_start_decompress(&info);
    const uint64_t pixels = uint64_t{info.output_width} * info.output_height;
    if (info.output_components != 3 || pixels == 0 || pixels > kMaxPixels) {
        jpeg_destroy_decompress(&info);
        setError(error, "JPEG: unsupported picture");
        return false;
    }
    width = static_cast<int>(info.output_width);
    height = static_cast<int>(info.output_height);
    rgb.resize(pixels * 3);
    // One scanline per call, written to the row that output_scanline names; each read advances
    // output_scanline.
    while (info.output_scanline < info.output_height) {
        JSAMPROW row = rgb.data() + size_t{info.output_scanline} * info.output_width * 3;
        jpeg_read_scanlines(&info, &row, 1);
    }
    jpeg_finish_decompress(&info);
    jpeg_destroy_decompress(&info);
    return true;
}

// Decodes into locals, so picture changes only on success; FilePtr closes the file on both paths.
bool readJpeg(const std::string& path, RgbPicture& picture, std::string* error) {
    FilePtr file(std::fopen(path.c_str(), "rb"));
    if (!file) {
        setError(error, "cannot open " + path);
        return false;
    }
    std::vector<uint8_t> rgb;
    int width = 0;
    int height = 0;
    if (!decodeJpeg(file.get(), rgb, width, height, error)) {
        return false;
    }
    picture.width = width;
    picture.height = height;
    picture.rgb = std::move(rgb);
    return true;
}

}  // namespace

bool readPictureFile(const std::string& path, RgbPicture& picture, std::string* error) {
    unsigned char signature[8] = {};
    {
        // The inner block closes this probe before the chosen decoder opens the path again.
        FilePtr file(std::fopen(path.c_str(), "rb"));
        if (!file) {
            setError(error, "cannot open " + path);
            return false;
        }
        // A file shorter than eight bytes can be neither format.
        if (std::fread(signature, 1, sizeof signature, file.get()) != sizeof signature) {
            setError(error, "not a PNG or JPEG file: " + path);
            return false;
        }
    }
    if (png_sig_cmp(signature, 0, sizeof signature) == 0) {
        return readPng(path, picture, error);
    }
    // A JPEG stream starts with the FF D8 start-of-image marker, followed by the FF of the next
    // marker.
    if (signature[0] == 0xFF && signature[1] == 0xD8 && signature[2] == 0xFF) {
        return readJpeg(path, picture, error);
    }
    setError(error, "not a PNG or JPEG file: " + path);
    return false;
}

}  // namespace tavrin::sim
