// The recording loop: the body of a session's record thread. It waits for
// the frames the capture thread announces, converts each to a 24-bit
// bottom-up frame, appends it to an open AVI writer and, when the recording
// ends for any reason, finalises the file with the measured frame rate.
//
//   every pollMs while source.keepRecording():
//     no new frame announced            -> wait again
//     now = clock; convert the output image under the session's frame lock
//     no image, or not the writer's size -> frame skipped
//     addFrame; the first written frame sets start = now
//     now - start > durationMs          -> Completed
//     no room for one more frame        -> SizeLimit
//     write refused                     -> WriteFailed
//   flag cleared (stop, close, release) -> Stopped
//   then: finalise(measured rate)
//
// A disk that runs out of room ends the recording (WriteFailed) and may also
// leave no room for the whole index: the file then keeps the frames whose
// index fits (or, with none, is removed), and frames counts what stayed.
// The measured rate is still that of every frame written.
//
// The frame that first passes the duration is still written, so a recording
// holds every frame from its start to the first one past start + duration;
// a duration of 0 therefore gives at least two frames unless stopped. The
// measured rate, in hundredths of a frame per second, is
// frames x 100000 / (timestamp of the last frame - start), truncated; it is
// 0 (and the file keeps the nominal 30 frames per second) when fewer than
// two distinct timestamps were seen. Times are 32-bit millisecond counts
// compared by difference, so a clock that wraps during a recording is fine.
#pragma once

#include <cstdint>
#include <functional>

#include "fileio/avi_writer.h"
#include "imaging/image_buffer.h"

namespace tavrin::fileio {

// What the loop needs from the session, as callables. keepRecording,
// takeNewFrame and withOutputImage are required; now and sleep default to
// timeGetTime and the platform sleep (tests give a fake clock).
struct RecordingSource {
    // The recording flag: false once the session stops, closes or releases.
    std::function<bool()> keepRecording;
    // Takes (reads and clears) the flag the capture thread sets per frame.
    std::function<bool()> takeNewFrame;
    // Runs reader with the current output image, nullptr when there is
    // none, while the capture thread cannot change it.
    std::function<void(const std::function<void(const imaging::ImageBuffer*)>&)> withOutputImage;
    std::function<uint32_t()> now;
    std::function<void(unsigned)> sleep;
};

enum class RecordingEnd {
    Completed,    // the duration passed
    Stopped,      // keepRecording() turned false first
    SizeLimit,    // one more frame would pass the file size limit
    WriteFailed,  // the file refused a frame
    NotStarted,   // the writer was not open, or another loop holds it
};

struct RecordingResult {
    RecordingEnd end = RecordingEnd::NotStarted;
    uint32_t frames = 0;        // frames in the finished file
    uint32_t start = 0;         // timestamp of the first frame (0: none)
    uint32_t lastFrame = 0;     // timestamp of the last frame written
    uint32_t measuredRate = 0;  // hundredths of a frame per second, 0 when unmeasured
    bool finalised = false;     // the finished file holds every frame written
};

// Poll period of the loop in milliseconds.
constexpr unsigned kRecordingPollMs = 10;

// frames x 100000 / elapsedMs truncated, saturated to 32 bits; 0 when
// elapsedMs is 0.
uint32_t measuredFrameRate(uint32_t frames, uint32_t elapsedMs);

// Runs the recording on the calling thread (the record thread) until it
// ends, then finalises the writer's file and returns what happened. The
// writer must have been opened (on the caller's thread) with the size of the
// session's output image; the loop claims it for its duration, so a second
// loop on the same writer returns NotStarted at once without touching it.
// Every source callable is called from this thread only.
RecordingResult runRecordingLoop(AviWriter& writer, const RecordingSource& source,
                                 uint32_t durationMs);

}  // namespace tavrin::fileio
