/*
 * Records frames into an AviWriter that is already open. The loop claims the writer, polls the
 * source for new frames, converts each into a frame buffer of the writer's size and appends it,
 * then finalises the file at the rate it measured. The source supplies the stop test, the
 * new-frame test and the image access, with its own clock and sleep where given.
 */
#include "fileio/recording_loop.h"

#include <algorithm>
#include <vector>

#include "fileio/avi_frame.h"
#include "platform/core/clock.h"
#include "platform/core/thread.h"

namespace tavrin::fileio {

namespace {

// Releases the writer's recording claim on every way out.
class RecordingClaim {
  public:
    explicit RecordingClaim(AviWriter& writer) : writer_(writer), held_(writer.beginRecording()) {}
    ~RecordingClaim() {
        // Only a claim this object obtained is released, so a loop that was refused cannot end
        // another loop's recording.
        if (held_) {
            writer_.endRecording();
        }
    }
    RecordingClaim(const RecordingClaim&) = delete;
    RecordingClaim& operator=(const RecordingClaim&) = delete;
    bool held() const { return held_; }

  private:
    AviWriter& writer_;
    const bool held_;
};

}  // namespace

uint32_t measuredFrameRate(uint32_t frames, uint32_t elapsedMs) {
    if (elapsedMs == 0) {
        return 0;
    }
    // Hundredths of a frame per second: 300 frames over 10000 ms give 300 x 100000 / 10000 = 3000,
    // that is 30.00.
    const uint64_t rate = uint64_t{frames} * 100000u / elapsedMs;
    return static_cast<uint32_t>(std::min<uint64_t>(rate, 0xFFFFFFFFu));
}

RecordingResult runRecordingLoop(AviWriter& writer, const RecordingSource& source,
                                 uint32_t durationMs) {
    RecordingResult result;
    RecordingClaim claim(writer);
    if (!claim.held() || !writer.isOpen() || !source.keepRecording || !source.takeNewFrame ||
        !source.withOutputImage) {
        return result;
    }
    const auto now = [&source] { return source.now ? source.now() : timeGetTime(); };
    const auto pause = [&source](unsigned ms) {
        if (source.sleep) {
            source.sleep(ms);
        } else {
            platform::sleepMs(ms);
        }
    };

    const int32_t width = writer.width();
    const int32_t height = writer.height();
    std::vector<uint8_t> frame(writer.frameSize());

    result.end = RecordingEnd::Stopped;
    while (source.keepRecording()) {
        pause(kRecordingPollMs);
        if (!source.takeNewFrame()) {
            continue;
        }
        const uint32_t timestamp = now();
        bool converted = false;
        // A frame whose image is missing or no longer matches the file's width and height is
        // skipped, not recorded.
        source.withOutputImage([&](const imaging::ImageBuffer* image) {
            converted = image != nullptr && image->width() == width && image->height() == height &&
                        convertToAviFrame(*image, frame.data(), frame.size());
        });
        if (!converted) {
            continue;
        }
        const AviWriter::FrameResult added = writer.addFrame(frame.data());
        if (added != AviWriter::FrameResult::Added) {
            result.end = added == AviWriter::FrameResult::NoRoom ? RecordingEnd::SizeLimit
                                                                 : RecordingEnd::WriteFailed;
            break;
        }
        if (result.frames == 0) {
            result.start = timestamp;
        }
        ++result.frames;
        result.lastFrame = timestamp;
        // Unsigned subtraction keeps the elapsed time right across a wrap of the millisecond
        // clock.
        if (timestamp - result.start > durationMs) {
            result.end = RecordingEnd::Completed;
            break;
        }
        // Ending here saves waiting for a frame that addFrame would refuse.
        if (!writer.hasRoomForFrame()) {
            result.end = RecordingEnd::SizeLimit;
            break;
        }
    }

    // A span of 0 ms, as with a single frame, gives rate 0, which finalise takes as the nominal 30
    // frames per second.
    result.measuredRate = measuredFrameRate(result.frames, result.lastFrame - result.start);
    result.finalised = writer.finalise(result.measuredRate);
    // A disk that ran out of room may have cost the last frames.
    result.frames = writer.frameCount();
    return result;
}

}  // namespace tavrin::fileio
