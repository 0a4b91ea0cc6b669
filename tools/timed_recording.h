// A timed AVI recording made through Tavrin_Record, waited for by the clock:
// the recording ends by itself once its duration has passed from its first
// frame, which shows in the file as a finished header. The wait keeps the
// calling thread's messages flowing, gives up a margin after the duration,
// and then stops the stream (which also ends a recording still running).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "TavrinSdk.h"
#include "avi_summary.h"

namespace tavrin::cli {

struct RecordingOutcome {
    bool started = false;            // Tavrin_Record accepted the recording
    bool endedByItself = false;      // finished before the margin ran out
    std::optional<AviSummary> file;  // the file after the stream stopped
};

// Records durationMs milliseconds into path; showWindow as for
// Tavrin_Record. Streaming is stopped when this returns.
RecordingOutcome recordFor(TavrinCamera camera, const std::string& path, uint32_t durationMs,
                           bool showWindow);

}  // namespace tavrin::cli
