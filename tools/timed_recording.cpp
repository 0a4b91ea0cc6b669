#include "timed_recording.h"

#include <chrono>

#include "message_pump.h"

namespace tavrin::cli {

namespace {

// Time allowed after the duration for the first frame to arrive and the
// file to be finished; generous, for slow (instrumented) builds on a busy
// machine. A file finished sooner ends the wait at once.
constexpr auto kMargin = std::chrono::seconds(15);
// How often the file's header is looked at once the duration has passed.
constexpr auto kFileCheckInterval = std::chrono::milliseconds(20);

}  // namespace

RecordingOutcome recordFor(TavrinCamera camera, const std::string& path, uint32_t durationMs,
                           bool showWindow) {
    RecordingOutcome outcome;
    const Clock::time_point started = Clock::now();
    if (!Tavrin_Record(camera, path.c_str(), durationMs, showWindow ? 1 : 0)) {
        return outcome;
    }
    outcome.started = true;
    const Clock::time_point due = started + std::chrono::milliseconds(durationMs);
    Clock::time_point nextCheck = due;
    outcome.endedByItself = pumpMessagesUntil(due + kMargin, [&] {
        const Clock::time_point now = Clock::now();
        if (now < nextCheck) {
            return false;
        }
        nextCheck = now + kFileCheckInterval;
        const auto summary = readAviSummary(path);
        return summary && summary->finished;
    });
    Tavrin_StopPreview(camera);
    outcome.file = readAviSummary(path);
    return outcome;
}

}  // namespace tavrin::cli
