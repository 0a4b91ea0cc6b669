// The AVI writer: one uncompressed video stream of 24-bit bottom-up
// device-independent bitmaps in a RIFF file, with an idx1 index.
//
// File layout (little-endian 32-bit numbers):
//
//   0    "RIFF" size "AVI "            size = file length - 8
//   12   "LIST" 200 "hdrl"
//   24     "avih" 56  main header       (32..87)
//   88     "LIST" 124 "strl"
//   100      "strh" 64  stream header   (108..171)
//   172      "strf" 40  BITMAPINFOHEADER (180..219)
//   220  "LIST" size "movi"            size = 4 + n x (8 + frame size)
//   232    n x { "00db" frameSize frame bytes }
//   ...  "idx1" 16n  n x { "00db" 0x10 offset frameSize }
//
// The header is written at open with zero sizes and the nominal 30 frames
// per second; finalise appends the index and rewrites the sizes, the frame
// counts and the two timing fields in place.
//
// States:
//
//   from    operation          to     notes
//   Idle    open (success)     Open   header written, no frames
//   Open    addFrame           Open   frame appended, or refused (no room, write error)
//   Open    finalise           Idle   index and sizes written, file closed
//   Open    reset, open, dtor  Idle   finalised at the nominal rate first
//   Idle    finalise, addFrame Idle   refused
//
// Every file the writer leaves behind is complete: a file still open when it
// is reset, reopened or destroyed is finalised with the frames written so
// far. When the disk runs out of room, the file keeps the frames whose index
// entries still fit beside them, and its sizes and counts say exactly that;
// when not even the header, or not one frame with its index, fits, no file
// is left. No frame is accepted that would let a size, a counter or a file
// position pass the 32-bit limit of the format (or the smaller limit given
// to the constructor).
//
// Thread safety: every operation takes the writer's own lock, so calls from
// different threads never race. A recording loop claims the writer for its
// duration (beginRecording); open refuses while it is claimed, so a second
// recording cannot slip its frames into the first one's file.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <vector>

#include "fileio/avi_frame.h"
#include "platform/core/win_types.h"

namespace tavrin::fileio {

class AviWriter {
  public:
    // Largest file length the format allows: RIFF size = length - 8 fits in
    // 32 bits, and every position, the end included, stays below the failure
    // value of a 32-bit seek.
    static constexpr uint64_t kFormatLimit = 0xFFFFFFFEull;
    static constexpr uint32_t kNominalFrameRate = 30;  // frames per second
    static constexpr uint32_t kHeaderBytes = 232;      // up to the first frame chunk
    static constexpr uint32_t kMoviSizePosition = 224;

    enum class FrameResult {
        Added,
        NoRoom,       // the frame and its index entry would pass the size limit
        WriteFailed,  // the file refused the bytes; the frame is not counted
        NotOpen,
    };

    // fileLimit caps the length of a finished file (index included); values
    // above kFormatLimit are taken as kFormatLimit.
    explicit AviWriter(uint64_t fileLimit = kFormatLimit);
    // Finalises a file that is still open, then closes it.
    ~AviWriter();
    AviWriter(const AviWriter&) = delete;
    AviWriter& operator=(const AviWriter&) = delete;

    // Finalises and closes any open file, then truncates or creates name and
    // writes the header for frames of width x height. False, with no file
    // open, for a null or empty name, a size <= 0, a size whose first frame
    // would not fit under the limit, a file that cannot be opened or a
    // header that cannot be written (the file is then removed), and while a
    // recording loop holds the writer.
    bool open(const char* name, int32_t width, int32_t height);

    // Appends one frame of frameSize() bytes (24-bit B, G, R, bottom row
    // first, rows padded to 4 bytes) and its index entry. After a write
    // failure every later frame is refused too; the frames written before it
    // stay in the file.
    FrameResult addFrame(const uint8_t* frame);

    // Whether one more frame fits under the size limit with its index entry.
    bool hasRoomForFrame() const;

    // Writes the index after the last whole frame, rewrites the RIFF and
    // movi sizes, both frame counts and the timing fields for
    // measuredRate (hundredths of a frame per second; 0 keeps the nominal
    // 30 frames per second), and closes the file. When the disk has no room
    // for the whole index, the last frames are dropped until the rest fit
    // with theirs (frameCount() then says how many stayed); when none stays
    // after a write failure, or the header cannot be rewritten, the file is
    // removed and frameCount() is 0. True when the file holds every frame
    // added; false when frames were dropped, the file was removed, or no
    // file is open.
    bool finalise(uint32_t measuredRate);

    // Finalises and closes an open file (nominal rate), then forgets the
    // index and the counters.
    void reset();

    // Claims the writer for one recording loop; false when another holds it.
    bool beginRecording();
    void endRecording();

    bool isOpen() const;
    uint32_t frameCount() const;
    uint32_t frameSize() const;
    int32_t width() const;
    int32_t height() const;

  private:
    bool roomForFrameLocked() const;
    bool finaliseLocked(uint32_t measuredRate);
    // Writes the index after the last whole frame and ends the file there.
    // Where the disk has no room for it, the last frames are given up until
    // the others fit with their index; false when not even an index without
    // frames can be written.
    bool placeIndexLocked();
    // Keeps the first frames of the file and counts the rest out.
    void keepFramesLocked(uint32_t frames);
    void closeLocked();
    void forgetLocked();
    // Writes count bytes at the position; *written receives how many the
    // file took, all of them or as many as it had room for.
    bool writeAll(const void* bytes, uint32_t count, DWORD* written = nullptr);
    bool writeAt(uint32_t position, uint32_t value);

    mutable std::mutex mutex_;
    std::atomic<bool> recording_{false};
    const uint64_t fileLimit_;
    HANDLE file_ = nullptr;
    std::string name_;     // of the open file, to remove it when it cannot be completed
    bool failed_ = false;  // a write failed since open
    int32_t width_ = 0;
    int32_t height_ = 0;
    uint32_t frameSize_ = 0;
    uint32_t frameCount_ = 0;
    uint32_t riffCounter_ = 0;            // bytes from "AVI " on
    uint32_t moviCounter_ = 0;            // bytes from "movi" on
    std::vector<uint32_t> chunkOffsets_;  // one per frame, from "movi"
};

}  // namespace tavrin::fileio
