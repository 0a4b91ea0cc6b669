// tavrin record: records a timed AVI file and reports what it holds.
#include <cstdio>
#include <string>

#include "camera_connection.h"
#include "cli_command.h"
#include "command_options.h"
#include "timed_recording.h"

namespace tavrin::cli {

// Every option is checked before any connection is made, so usage errors return kExitUsage without
// touching a camera. Connecting, setting the colour mode, recording and reporting then follow in
// that order.
int runRecord(const Invocation& invocation) {
    CommandOptions options("record");
    if (!options.parse(invocation.args, {"-o", "--ms", "--mode"})) {
        return kExitUsage;
    }
    long durationMs = 0;
    int32_t bits = 0;
    // --ms defaults to 2000 and is capped at 3600000 ms, one hour, which keeps the later cast to
    // uint32_t within range.
    if (!options.number("--ms", 0, 3600000, 2000, durationMs) || !options.colourMode(bits)) {
        return kExitUsage;
    }
    const std::string fileName = options.required("-o", "-o FILE.avi names the recording to write");
    if (fileName.empty()) {
        return kExitUsage;
    }

    CameraConnection connection(invocation);
    if (!connection.ready()) {
        return connection.failureStatus();
    }
    const TavrinCamera camera = connection.handle();
    if (!options.applyColourMode(camera, bits)) {
        return kExitFailed;
    }
    const RecordingOutcome outcome =
        recordFor(camera, fileName, static_cast<uint32_t>(durationMs), false);
    if (!outcome.started) {
        return options.fail(camera, "the recording could not start");
    }
    // Recording can start and still leave no readable AVI; that case is reported separately from a
    // failed start.
    if (!outcome.file) {
        return options.fail(camera, fileName + " is missing or is no AVI file");
    }
    const AviSummary& avi = *outcome.file;
    std::printf("%s: %u frames of %u x %u, %.1f frames per second, %.2f s, %llu bytes\n",
                fileName.c_str(), avi.frames, avi.width, avi.height, avi.framesPerSecond(),
                avi.seconds(), static_cast<unsigned long long>(avi.fileBytes));
    // The summary is printed first, so the user sees what was written even when the run counts as
    // failed because the recording had to be stopped.
    if (!outcome.endedByItself || !avi.finished) {
        return options.fail(camera, "the recording did not end by itself in time; it was stopped");
    }
    return kExitOk;
}

}  // namespace tavrin::cli
