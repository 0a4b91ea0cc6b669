#include "fileio/avi_writer.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "fileio/output_file.h"
#include "platform/storage/file_services.h"

namespace tavrin::fileio {

namespace {

constexpr uint32_t kKeyFrame = 0x10;
constexpr uint32_t kHasIndex = 0x10;
constexpr uint32_t kCaptureFile = 0x10000;
constexpr uint32_t kIndexEntryBytes = 16;
constexpr uint32_t kChunkHeaderBytes = 8;  // fourcc and size
constexpr uint32_t kRate = 10000000;       // dwRate: dwScale counts 1/10000000 s per frame
constexpr uint32_t kLargestFrame = 0xFFFFFFFFu - kChunkHeaderBytes;

// Positions of the fields that finalise rewrites.
constexpr uint32_t kRiffSizePosition = 4;
constexpr uint32_t kMicroSecPerFramePosition = 32;
constexpr uint32_t kTotalFramesPosition = 48;
constexpr uint32_t kScalePosition = 128;
constexpr uint32_t kLengthPosition = 140;

void put32(uint8_t* at, uint32_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
    at[2] = static_cast<uint8_t>(value >> 16);
    at[3] = static_cast<uint8_t>(value >> 24);
}

void put16(uint8_t* at, uint16_t value) {
    at[0] = static_cast<uint8_t>(value);
    at[1] = static_cast<uint8_t>(value >> 8);
}

void putTag(uint8_t* at, const char (&tag)[5]) {
    std::memcpy(at, tag, 4);
}

// Timing fields for a rate in hundredths of a frame per second; 0 stands for
// the nominal rate. Never 0, so a reader's rate = dwRate / dwScale is defined.
uint32_t microSecPerFrame(uint32_t rate) {
    return std::max<uint32_t>(1, 100000000u / rate);
}
uint32_t streamScale(uint32_t rate) {
    return std::max<uint32_t>(1, 1000000000u / rate);
}
uint32_t effectiveRate(uint32_t measuredRate) {
    return measuredRate != 0 ? measuredRate : AviWriter::kNominalFrameRate * 100;
}

// The 232 bytes from "RIFF" to "movi" for frames of width x height, with
// zero sizes and counts and the nominal rate.
std::array<uint8_t, AviWriter::kHeaderBytes> headerFor(int32_t width, int32_t height,
                                                       uint32_t frameSize) {
    std::array<uint8_t, AviWriter::kHeaderBytes> h{};
    uint8_t* p = h.data();
    const uint32_t chunkBytes = frameSize + kChunkHeaderBytes;
    const uint64_t bytesPerSec = uint64_t{chunkBytes} * AviWriter::kNominalFrameRate;
    const uint32_t nominal = effectiveRate(0);

    putTag(p + 0, "RIFF");
    put32(p + 4, 0);
    putTag(p + 8, "AVI ");
    putTag(p + 12, "LIST");
    put32(p + 16, 200);
    putTag(p + 20, "hdrl");

    putTag(p + 24, "avih");
    put32(p + 28, 56);
    put32(p + 32, microSecPerFrame(nominal));
    put32(p + 36, static_cast<uint32_t>(std::min<uint64_t>(bytesPerSec, 0xFFFFFFFFu)));
    put32(p + 40, 0);                         // dwPaddingGranularity
    put32(p + 44, kHasIndex | kCaptureFile);  // dwFlags
    put32(p + 48, 0);                         // dwTotalFrames
    put32(p + 52, 0);                         // dwInitialFrames
    put32(p + 56, 1);                         // dwStreams
    put32(p + 60, chunkBytes);                // dwSuggestedBufferSize
    put32(p + 64, static_cast<uint32_t>(width));
    put32(p + 68, static_cast<uint32_t>(height));
    // 72..87: dwReserved, zero.

    putTag(p + 88, "LIST");
    put32(p + 92, 124);
    putTag(p + 96, "strl");

    putTag(p + 100, "strh");
    put32(p + 104, 64);
    putTag(p + 108, "vids");
    putTag(p + 112, "DIB ");
    put32(p + 116, 0);  // dwFlags
    put16(p + 120, 0);  // wPriority
    put16(p + 122, 0);  // wLanguage
    put32(p + 124, 0);  // dwInitialFrames
    put32(p + 128, streamScale(nominal));
    put32(p + 132, kRate);
    put32(p + 136, 0);  // dwStart
    put32(p + 140, 0);  // dwLength
    put32(p + 144, chunkBytes);
    put32(p + 148, 0);  // dwQuality
    put32(p + 152, 0);  // dwSampleSize
    // 156..171: rcFrame, zero.

    putTag(p + 172, "strf");
    put32(p + 176, 40);
    put32(p + 180, 40);  // biSize
    put32(p + 184, static_cast<uint32_t>(width));
    put32(p + 188, static_cast<uint32_t>(height));  // positive: bottom-up
    put16(p + 192, 1);                              // biPlanes
    put16(p + 194, 24);                             // biBitCount
    // 196..219: BI_RGB, biSizeImage, resolutions and colour counts, zero.

    putTag(p + 220, "LIST");
    put32(p + 224, 0);
    putTag(p + 228, "movi");
    return h;
}

bool seekTo(HANDLE file, uint64_t position) {
    LONG high = static_cast<LONG>(static_cast<uint32_t>(position >> 32));
    const DWORD low =
        SetFilePointer(file, static_cast<LONG>(static_cast<uint32_t>(position)), &high, FILE_BEGIN);
    return low == static_cast<uint32_t>(position) &&
           static_cast<uint32_t>(high) == static_cast<uint32_t>(position >> 32);
}

}  // namespace

AviWriter::AviWriter(uint64_t fileLimit) : fileLimit_(std::min(fileLimit, kFormatLimit)) {}

AviWriter::~AviWriter() {
    reset();
}

bool AviWriter::open(const char* name, int32_t width, int32_t height) {
    if (recording_.load()) {
        return false;
    }
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) {
        finaliseLocked(0);
    }
    forgetLocked();
    if (name == nullptr || name[0] == '\0') {
        return false;
    }
    const uint64_t frameSize = aviFrameSize(width, height);
    if (frameSize == 0 || frameSize > kLargestFrame) {
        return false;
    }
    width_ = width;
    height_ = height;
    frameSize_ = static_cast<uint32_t>(frameSize);
    riffCounter_ = kHeaderBytes - 8;
    moviCounter_ = 4;
    if (!roomForFrameLocked()) {
        forgetLocked();
        return false;
    }

    // Truncate an existing file, or create a new one.
    file_ = CreateFileA(name, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr);
    if (file_ == INVALID_HANDLE_VALUE) {
        file_ = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                            nullptr);
    }
    if (file_ == INVALID_HANDLE_VALUE || file_ == nullptr) {
        file_ = nullptr;
        forgetLocked();
        return false;
    }
    // Kept whole, so that the file can be removed by its name even if the
    // application changes its working folder during the recording.
    std::error_code noFolder;
    name_ = std::filesystem::absolute(name, noFolder).string();
    if (noFolder) {
        name_ = name;
    }
    const auto header = headerFor(width, height, frameSize_);
    if (!writeAll(header.data(), kHeaderBytes)) {
        // A stub of a header is no recording: nothing stays behind.
        closeLocked();
        removePartialFile(name_.c_str());
        forgetLocked();
        return false;
    }
    return true;
}

AviWriter::FrameResult AviWriter::addFrame(const uint8_t* frame) {
    std::lock_guard lock(mutex_);
    if (file_ == nullptr) {
        return FrameResult::NotOpen;
    }
    if (failed_ || frame == nullptr) {
        return FrameResult::WriteFailed;
    }
    if (!roomForFrameLocked()) {
        return FrameResult::NoRoom;
    }
    std::array<uint8_t, kChunkHeaderBytes> chunk{};
    putTag(chunk.data(), "00db");
    put32(chunk.data() + 4, frameSize_);
    if (!writeAll(chunk.data(), kChunkHeaderBytes) || !writeAll(frame, frameSize_)) {
        // The partial chunk lies beyond the counted bytes; finalise writes the
        // index over it.
        failed_ = true;
        return FrameResult::WriteFailed;
    }
    chunkOffsets_.push_back(moviCounter_);
    riffCounter_ += kChunkHeaderBytes + frameSize_;
    moviCounter_ += kChunkHeaderBytes + frameSize_;
    ++frameCount_;
    return FrameResult::Added;
}

bool AviWriter::hasRoomForFrame() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr && !failed_ && roomForFrameLocked();
}

bool AviWriter::roomForFrameLocked() const {
    const uint64_t frames = uint64_t{frameCount_} + 1;
    const uint64_t length = 8 + uint64_t{riffCounter_} + kChunkHeaderBytes + frameSize_ +
                            kChunkHeaderBytes + kIndexEntryBytes * frames;
    return length <= fileLimit_;
}

bool AviWriter::finalise(uint32_t measuredRate) {
    std::lock_guard lock(mutex_);
    return finaliseLocked(measuredRate);
}

bool AviWriter::finaliseLocked(uint32_t measuredRate) {
    if (file_ == nullptr) {
        return false;
    }
    const uint32_t framesAdded = frameCount_;
    bool ok = placeIndexLocked();
    // A recording that lost every frame to the disk leaves no file; one
    // that simply saw no frame is a complete file without frames.
    ok = ok && !(frameCount_ == 0 && (failed_ || framesAdded != 0));
    const uint32_t rate = effectiveRate(measuredRate);
    ok = ok && writeAt(kRiffSizePosition, riffCounter_) &&
         writeAt(kMoviSizePosition, moviCounter_) && writeAt(kTotalFramesPosition, frameCount_) &&
         writeAt(kLengthPosition, frameCount_) &&
         writeAt(kMicroSecPerFramePosition, microSecPerFrame(rate)) &&
         writeAt(kScalePosition, streamScale(rate));
    closeLocked();
    if (!ok) {
        // Sizes that disagree with the file would make it unreadable.
        removePartialFile(name_.c_str());
        keepFramesLocked(0);
    }
    return ok && frameCount_ == framesAdded;
}

bool AviWriter::placeIndexLocked() {
    for (;;) {
        std::vector<uint8_t> index(kChunkHeaderBytes + size_t{kIndexEntryBytes} * frameCount_);
        putTag(index.data(), "idx1");
        put32(index.data() + 4, kIndexEntryBytes * frameCount_);
        for (size_t k = 0; k < frameCount_; ++k) {
            uint8_t* entry = index.data() + kChunkHeaderBytes + kIndexEntryBytes * k;
            putTag(entry, "00db");
            put32(entry + 4, kKeyFrame);
            put32(entry + 8, chunkOffsets_[k]);
            put32(entry + 12, frameSize_);
        }
        const uint64_t end = 8 + uint64_t{riffCounter_};
        DWORD written = 0;
        if (seekTo(file_, end) &&
            writeAll(index.data(), static_cast<uint32_t>(index.size()), &written)) {
            // The file ends with the index: bytes of a frame whose write
            // failed, left beyond it, are cut off. Where a file cannot be
            // cut (a device file), the form is complete all the same.
            SetEndOfFile(file_);
            riffCounter_ += static_cast<uint32_t>(index.size());
            return true;
        }
        if (frameCount_ == 0) {
            return false;
        }
        // The disk took the frames and part of the index: the room it had
        // reached as far as the failed write got. Give up the last frames
        // until the others fit with their index, and give their bytes back
        // to the disk before trying again.
        const uint64_t room = end + written;
        const uint64_t perFrame = kChunkHeaderBytes + uint64_t{frameSize_} + kIndexEntryBytes;
        const uint64_t bare = kHeaderBytes + kChunkHeaderBytes;  // header and empty index
        const uint64_t fitting = room > bare ? (room - bare) / perFrame : 0;
        keepFramesLocked(static_cast<uint32_t>(std::min<uint64_t>(fitting, frameCount_ - 1)));
        if (seekTo(file_, 8 + uint64_t{riffCounter_})) {
            SetEndOfFile(file_);
        }
    }
}

void AviWriter::keepFramesLocked(uint32_t frames) {
    const uint32_t chunks = frames * (kChunkHeaderBytes + frameSize_);
    frameCount_ = frames;
    chunkOffsets_.resize(frames);
    riffCounter_ = kHeaderBytes - 8 + chunks;
    moviCounter_ = 4 + chunks;
}

void AviWriter::reset() {
    std::lock_guard lock(mutex_);
    if (file_ != nullptr) {
        finaliseLocked(0);
    }
    forgetLocked();
}

bool AviWriter::beginRecording() {
    return !recording_.exchange(true);
}

void AviWriter::endRecording() {
    recording_ = false;
}

bool AviWriter::isOpen() const {
    std::lock_guard lock(mutex_);
    return file_ != nullptr;
}

uint32_t AviWriter::frameCount() const {
    std::lock_guard lock(mutex_);
    return frameCount_;
}

uint32_t AviWriter::frameSize() const {
    std::lock_guard lock(mutex_);
    return frameSize_;
}

int32_t AviWriter::width() const {
    std::lock_guard lock(mutex_);
    return width_;
}

int32_t AviWriter::height() const {
    std::lock_guard lock(mutex_);
    return height_;
}

void AviWriter::closeLocked() {
    if (file_ != nullptr) {
        CloseHandle(file_);
        file_ = nullptr;
    }
}

void AviWriter::forgetLocked() {
    closeLocked();
    failed_ = false;
    width_ = 0;
    height_ = 0;
    frameSize_ = 0;
    frameCount_ = 0;
    riffCounter_ = 0;
    moviCounter_ = 0;
    chunkOffsets_.clear();
    name_.clear();
}

bool AviWriter::writeAll(const void* bytes, uint32_t count, DWORD* written) {
    DWORD done = 0;
    const bool ok = WriteFile(file_, bytes, count, &done, nullptr) != FALSE && done == count;
    if (written != nullptr) {
        *written = done;
    }
    return ok;
}

bool AviWriter::writeAt(uint32_t position, uint32_t value) {
    std::array<uint8_t, 4> bytes{};
    put32(bytes.data(), value);
    return seekTo(file_, position) && writeAll(bytes.data(), 4);
}

}  // namespace tavrin::fileio
