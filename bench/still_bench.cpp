// Speed of the still-image saves at the sensor size (656 x 494, 24 bits), each format against
// its codec library's own encode of the same frame to a file, in the same run.
//
// Two tables:
//   - save/<format> is Tavrin's save as the exports run it (saveStillImage): a temporary file
//     beside the target, the writer, then a flush to the disk (fsync), the rename over the
//     target and a flush of the folder. codec/<format> is the library encoding the same frame,
//     prepared beforehand in the layout it takes, into a temporary file of its own, with the same
//     flush, rename and folder flush.
//   - write/<format> is the writer alone into a file (no temporary file, no flush), and
//     plain/<format> the library alone into a file, without a flush either.
// For BMP and raw there is no codec: the reference is a plain write of the file's bytes,
// prepared beforehand, in one write call. The frame is a smooth picture with mild noise, the kind
// a camera delivers; the same frame goes to both sides.
//
// The repetitions of all rows run in a random order. After the runs the median CPU times are
// printed with the ratios save / codec and write / plain. CPU time counts the work done on the
// calling thread (the kernel's too), not the wait for the disk; the wall times are printed beside
// them.
//
// Run: build/still_bench   (files go to a temporary folder that is removed at the end)

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "fileio/bmp_writer.h"
#include "fileio/jpeg_writer.h"
#include "fileio/png_writer.h"
#include "fileio/raw_writer.h"
#include "fileio/still_image.h"
#include "fileio/tiff_writer.h"
#include "imaging/image_buffer.h"

namespace {

using tavrin::imaging::ImageBuffer;
namespace fileio = tavrin::fileio;

constexpr int32_t kWidth = 656;
constexpr int32_t kHeight = 494;

std::filesystem::path& folder() {
    static std::filesystem::path path;
    return path;
}

std::string fileIn(const std::string& name) {
    return (folder() / name).string();
}

// The frame, and the same frame in the layouts the libraries take.
struct Frame {
    ImageBuffer image;               // B, G, R rows padded to 4 bytes, row 0 the top
    std::vector<uint8_t> rgb;        // R, G, B rows, packed, row 0 first (JPEG, TIFF)
    std::vector<uint8_t> bmpFile;    // a whole BMP file: headers and rows bottom-up
    std::vector<png_bytep> pngRows;  // the image's own rows (libpng swaps B and R itself)

    Frame() {
        if (!image.Create(kWidth, kHeight, 24)) {
            std::fprintf(stderr, "cannot create the frame\n");
            std::abort();
        }
        std::mt19937 random(11);
        for (int32_t r = 0; r < kHeight; ++r) {
            uint8_t* row = image.row(r);
            for (int32_t x = 0; x < kWidth; ++x) {
                const int noise = static_cast<int>(random() % 9) - 4;
                const int bar = (x / 82) * 30;
                const auto clampByte = [](int v) {
                    return static_cast<uint8_t>(std::clamp(v, 0, 255));
                };
                row[3 * x] = clampByte(bar + r / 4 + noise);
                row[3 * x + 1] = clampByte(255 - bar / 2 - r / 3 + noise);
                row[3 * x + 2] = clampByte((x + r) / 5 + noise);
            }
        }
        rgb.resize(static_cast<size_t>(kWidth) * kHeight * 3);
        for (int32_t r = 0; r < kHeight; ++r) {
            for (int32_t x = 0; x < kWidth; ++x) {
                for (int c = 0; c < 3; ++c) {
                    rgb[(static_cast<size_t>(r) * kWidth + x) * 3 + c] =
                        image.row(r)[3 * x + 2 - c];
                }
            }
        }
        const uint32_t offset = fileio::bmpPixelOffset(24);
        bmpFile.assign(offset, 0);
        const auto put32 = [&](size_t at, uint32_t v) { std::memcpy(&bmpFile[at], &v, 4); };
        bmpFile[0] = 'B';
        bmpFile[1] = 'M';
        put32(2, offset + static_cast<uint32_t>(image.byteSize()));
        put32(10, offset);
        std::memcpy(&bmpFile[14], &image.header(), 40);
        for (int32_t r = kHeight - 1; r >= 0; --r) {
            bmpFile.insert(bmpFile.end(), image.row(r), image.row(r) + image.stride());
        }
        for (int32_t r = 0; r < kHeight; ++r) {
            pngRows.push_back(image.row(r));
        }
    }
};

Frame& frame() {
    static Frame f;
    return f;
}

// ---- The libraries' own encodes ---------------------------------------------------------

bool writeAll(int fd, const uint8_t* bytes, size_t count) {
    while (count > 0) {
        const ssize_t n = ::write(fd, bytes, count);
        if (n <= 0) {
            return false;
        }
        bytes += n;
        count -= static_cast<size_t>(n);
    }
    return true;
}

bool encodeJpeg(FILE* file, int quality) {
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    jpeg_stdio_dest(&info, file);
    info.image_width = kWidth;
    info.image_height = kHeight;
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, quality, TRUE);
    jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = frame().rgb.data() + static_cast<size_t>(info.next_scanline) * kWidth * 3;
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    return true;
}

bool encodePng(FILE* file) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png)) != 0) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_init_io(png, file);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    png_set_bgr(png);
    png_write_image(png, frame().pngRows.data());
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

bool encodeTiff(int fd, const char* name) {
    TIFF* tiff = TIFFFdOpen(fd, name, "w");
    if (tiff == nullptr) {
        return false;
    }
    TIFFSetField(tiff, TIFFTAG_IMAGEWIDTH, static_cast<uint32_t>(kWidth));
    TIFFSetField(tiff, TIFFTAG_IMAGELENGTH, static_cast<uint32_t>(kHeight));
    TIFFSetField(tiff, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tiff, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tiff, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tiff, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tiff, TIFFTAG_SAMPLESPERPIXEL, 3);
    const bool written = TIFFWriteEncodedStrip(tiff, 0, frame().rgb.data(),
                                               static_cast<tmsize_t>(frame().rgb.size())) >= 0;
    TIFFClose(tiff);  // closes fd
    return written;
}

enum class Format { Bmp, Raw, Jpeg100, Jpeg70, Jpeg20, Png, Tiff };

int32_t fileTypeOf(Format format) {
    switch (format) {
        case Format::Bmp:
            return fileio::kStillBmp;
        case Format::Raw:
            return fileio::kStillRaw;
        case Format::Jpeg100:
            return fileio::kStillJpeg100;
        case Format::Jpeg70:
            return fileio::kStillJpeg70;
        case Format::Jpeg20:
            return fileio::kStillJpeg20;
        case Format::Png:
            return fileio::kStillPng;
        case Format::Tiff:
            return fileio::kStillTiff;
    }
    return -1;
}

int qualityOf(Format format) {
    return format == Format::Jpeg100 ? 100 : format == Format::Jpeg70 ? 70 : 20;
}

// The library's encode into an open descriptor (which it closes).
bool encodeInto(Format format, int fd, const std::string& name) {
    switch (format) {
        case Format::Bmp: {
            const bool ok = writeAll(fd, frame().bmpFile.data(), frame().bmpFile.size());
            return ::close(fd) == 0 && ok;
        }
        case Format::Raw: {
            const bool ok = writeAll(fd, frame().image.pixels(), frame().image.byteSize());
            return ::close(fd) == 0 && ok;
        }
        case Format::Tiff:
            return encodeTiff(fd, name.c_str());
        default: {
            FILE* file = ::fdopen(fd, "wb");
            const bool ok =
                format == Format::Png ? encodePng(file) : encodeJpeg(file, qualityOf(format));
            return std::fclose(file) == 0 && ok;
        }
    }
}

// The library's encode with the save's durability: a temporary file, flushed, renamed over the
// target, and the folder flushed.
bool codecSave(Format format, const std::string& target) {
    const std::string temporary = target + ".tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) {
        return false;
    }
    // Flushed before the encoder closes the descriptor: a duplicate stays open for it.
    const int flushFd = ::dup(fd);
    const bool encoded = encodeInto(format, fd, temporary);
    const bool flushed = ::fsync(flushFd) == 0;
    ::close(flushFd);
    if (!encoded || !flushed || std::rename(temporary.c_str(), target.c_str()) != 0) {
        return false;
    }
    const int dir = ::open(folder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ::fsync(dir);
    ::close(dir);
    return true;
}

bool codecPlain(Format format, const std::string& target) {
    const int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    return fd >= 0 && encodeInto(format, fd, target);
}

// ---- Tavrin's ----------------------------------------------------------------------------

bool writerPlain(Format format, const std::string& target) {
    const ImageBuffer& image = frame().image;
    const char* name = target.c_str();
    switch (format) {
        case Format::Bmp:
            return fileio::writeBmp(image, name);
        case Format::Raw:
            return fileio::writeRaw(image, name);
        case Format::Png:
            return fileio::writePng(name, image.pixels(), image.width(), image.height(),
                                    image.bitsPerPixel());
        case Format::Tiff:
            return fileio::writeTiff(name, image);
        default:
            return fileio::writeJpeg(name, image, qualityOf(format), true);
    }
}

const std::pair<const char*, Format> kFormats[] = {
    {"bmp", Format::Bmp},       {"raw", Format::Raw},       {"jpeg100", Format::Jpeg100},
    {"jpeg70", Format::Jpeg70}, {"jpeg20", Format::Jpeg20}, {"png", Format::Png},
    {"tiff", Format::Tiff},
};

void registerAll() {
    for (const auto& [name, format] : kFormats) {
        const std::string label = name;
        benchmark::RegisterBenchmark(("save/" + label).c_str(), [format = format,
                                                                 label](benchmark::State& state) {
            const std::string target = fileIn("save." + label);
            for (auto _ : state) {
                if (!fileio::saveStillImage(target.c_str(), &frame().image, fileTypeOf(format))) {
                    state.SkipWithError("save failed");
                    break;
                }
            }
        });
        benchmark::RegisterBenchmark(("codec/" + label).c_str(),
                                     [format = format, label](benchmark::State& state) {
                                         const std::string target = fileIn("codec." + label);
                                         for (auto _ : state) {
                                             if (!codecSave(format, target)) {
                                                 state.SkipWithError("encode failed");
                                                 break;
                                             }
                                         }
                                     });
        benchmark::RegisterBenchmark(("write/" + label).c_str(),
                                     [format = format, label](benchmark::State& state) {
                                         const std::string target = fileIn("write." + label);
                                         for (auto _ : state) {
                                             if (!writerPlain(format, target)) {
                                                 state.SkipWithError("write failed");
                                                 break;
                                             }
                                         }
                                     });
        benchmark::RegisterBenchmark(("plain/" + label).c_str(),
                                     [format = format, label](benchmark::State& state) {
                                         const std::string target = fileIn("plain." + label);
                                         for (auto _ : state) {
                                             if (!codecPlain(format, target)) {
                                                 state.SkipWithError("encode failed");
                                                 break;
                                             }
                                         }
                                     });
    }
}

// Keeps the medians and prints the ratio tables at the end.
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "median") {
                cpu_[run.run_name.function_name] = run.GetAdjustedCPUTime();
                wall_[run.run_name.function_name] = run.GetAdjustedRealTime();
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }

    void Finalize() override {
        ConsoleReporter::Finalize();
        const std::pair<const char*, const char*> tables[] = {{"save", "codec"},
                                                              {"write", "plain"}};
        for (const auto& [ours, theirs] : tables) {
            std::printf("\n%s / %s (median CPU us, ratio; median wall us, ratio)\n", ours, theirs);
            for (const auto& [name, format] : kFormats) {
                const std::string a = std::string(ours) + "/" + name;
                const std::string b = std::string(theirs) + "/" + name;
                if (cpu_.count(a) == 0 || cpu_.count(b) == 0) {
                    continue;
                }
                std::printf("  %-8s cpu %9.1f %9.1f  %5.2f   wall %9.1f %9.1f  %5.2f\n", name,
                            cpu_[a], cpu_[b], cpu_[a] / cpu_[b], wall_[a], wall_[b],
                            wall_[a] / wall_[b]);
            }
        }
    }

  private:
    std::map<std::string, double> cpu_;
    std::map<std::string, double> wall_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::SetDefaultTimeUnit(benchmark::kMicrosecond);
    folder() = std::filesystem::temp_directory_path() /
               ("tavrin-still-bench-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder());
    frame();
    registerAll();
    std::vector<char*> args(argv, argv + argc);
    std::string repetitions = "--benchmark_repetitions=9";
    std::string minTime = "--benchmark_min_time=0.1";
    std::string aggregates = "--benchmark_report_aggregates_only=true";
    // Repetitions of all the rows in a random order, so that a change in the machine's load
    // reaches both sides of a ratio alike.
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    args.insert(args.begin() + 1,
                {repetitions.data(), minTime.data(), aggregates.data(), interleaving.data()});
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    std::filesystem::remove_all(folder());
    return 0;
}
