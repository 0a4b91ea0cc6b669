// tavrin demo: the SDK's main job shown against the simulated camera, as an
// application with a window and a message loop does it:
//
//   1. an application window that hosts the preview and receives notifications
//   2. streaming with a preview window; the window's pixels are read back
//   3. streaming with per-frame notifications into the program's own buffer
//   4. one snapshot saved in every still-image format
//   5. a two-second AVI recording
//
// then the files written and the frame rates measured. The exit status is 0
// only when every step worked.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "camera_connection.h"
#include "cli_command.h"
#include "command_options.h"
#include "demo_window.h"
#include "message_pump.h"
#include "picture.h"
#include "still_formats.h"
#include "timed_recording.h"

namespace tavrin::cli {

namespace {

using namespace std::chrono_literals;

constexpr char kDefaultOutput[] = "./tavrin-demo-output";
constexpr int kSteps = 5;
constexpr int32_t kDemoBits = 24;
constexpr auto kPreviewTime = 1000ms;
// A step that has not yet seen what it shows goes on for up to this long
// (slow, instrumented builds on a busy machine start late).
constexpr auto kPatience = 8s;
// The frame records carry the SDK's own rate, measured over a little more
// than a second from the previous measurement, which may lie in the stream
// before; after two seconds at least one measurement lies wholly in this one.
constexpr auto kCallbackTime = 2500ms;
// How often the preview window's picture is looked at while it streams.
constexpr auto kLookInterval = 50ms;
constexpr uint32_t kRecordingMs = 2000;
// The record thread takes every frame the capture thread delivers; a wait
// of 33 ms between polls gives about 30 frames a second, the AVI file's
// nominal rate, and keeps the file near 60 MB.
constexpr int32_t kRecordingWaitMs = 33;
constexpr char kRecordingName[] = "recording.avi";

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

struct WrittenFile {
    std::string name;
    uint64_t bytes = 0;
};

class Demo {
  public:
    Demo(TavrinCamera camera, DemoWindow& window, std::filesystem::path output)
        : camera_(camera),
          window_(window),
          output_(std::move(output)),
          width_(Tavrin_Width(camera)),
          height_(Tavrin_Height(camera)),
          frameBytes_(cli::frameBytes(camera, kDemoBits)) {}

    bool preview();
    bool callback();
    bool stills();
    bool recording();
    void printSummary(int failures) const;

    int width() const { return width_; }
    int height() const { return height_; }

  private:
    // Prints why the step failed and the codes the camera queued.
    bool fail(const std::string& reason) const {
        std::printf("      FAILED: %s\n", reason.c_str());
        std::fflush(stdout);
        printQueuedErrors(camera_);
        return false;
    }

    TavrinCamera camera_;
    DemoWindow& window_;
    std::filesystem::path output_;
    int width_;
    int height_;
    int32_t frameBytes_;

    std::vector<WrittenFile> files_;
    double previewRate_ = 0;
    double callbackRate_ = 0;
    double reportedRate_ = 0;
    double recordingRate_ = 0;
};

bool Demo::preview() {
    std::printf("[2/%d] Preview window inside the application window, %.1f s\n", kSteps,
                std::chrono::duration<double>(kPreviewTime).count());
    std::fflush(stdout);
    if (!Tavrin_Preview(camera_)) {
        return fail("the preview did not start");
    }
    std::vector<uint8_t> frame(static_cast<size_t>(frameBytes_));
    int delivered = 0;
    Clock::time_point first{};
    Clock::time_point last{};
    int looks = 0;
    int changes = 0;
    uint32_t lastLook = 0;
    Clock::time_point nextLook = Clock::now();
    const Clock::time_point started = Clock::now();
    pumpMessagesUntil(started + kPatience, [&] {
        const Clock::time_point now = Clock::now();
        if (Tavrin_GetImage(camera_, frame.data(), frameBytes_, 1) == 1) {
            first = delivered == 0 ? now : first;
            last = now;
            ++delivered;
        }
        if (now >= nextLook) {
            const uint32_t look = checksum(readWindowPicture(window_.handle()));
            changes += looks > 0 && look != lastLook ? 1 : 0;
            lastLook = look;
            ++looks;
            nextLook = now + kLookInterval;
        }
        return now >= started + kPreviewTime && delivered > 0;
    });
    const double streamed = secondsBetween(started, Clock::now());
    if (delivered > 1) {
        previewRate_ = (delivered - 1) / secondsBetween(first, last);
    }
    Tavrin_StopPreview(camera_);
    // The window keeps the last frame it drew. Every frame drawn is also
    // delivered, so that frame is either the one taken last or one still
    // waiting to be taken.
    if (Tavrin_GetImage(camera_, frame.data(), frameBytes_, 1) == 1) {
        ++delivered;
    }
    const Picture shown = readWindowPicture(window_.handle());
    Tavrin_Close(camera_);

    std::printf(
        "      %d frames shown and delivered in %.2f s (%.1f frames per second); the "
        "window's picture changed %d times in %d looks\n",
        delivered, streamed, previewRate_, changes, looks);
    if (delivered == 0) {
        return fail("no frame reached the application");
    }
    if (shown.empty()) {
        return fail("the application window has no pixels to read");
    }
    std::printf("      window pixels: %d x %d, mean brightness %.1f, checksum %08x\n", shown.width,
                shown.height, meanBrightness(shown), checksum(shown));
    if (!samePixels(shown, pictureOfFrame(frame.data(), width_, height_))) {
        return fail("the window does not show the last frame delivered");
    }
    std::printf("      the window shows exactly the last frame delivered\n");
    return true;
}

bool Demo::callback() {
    std::printf("[3/%d] Frame notifications and copies into the program's buffer, %.1f s\n", kSteps,
                std::chrono::duration<double>(kCallbackTime).count());
    std::fflush(stdout);
    std::vector<uint8_t> buffer(static_cast<size_t>(frameBytes_), 0);
    Notifications& tally = window_.notifications();
    tally.frames = 0;
    tally.reportedRate = 0;
    tally.mismatchedRecords = 0;
    tally.failedFrames = 0;
    tally.expectedBuffer = buffer.data();
    tally.expected.width = width_;
    tally.expected.height = height_;
    tally.expected.bitsPerPixel = kDemoBits;
    if (!Tavrin_CallBackPreview(camera_, window_.handle(), buffer.data(), frameBytes_, 1)) {
        tally.expectedBuffer = nullptr;
        return fail("the callback stream did not start");
    }
    const Clock::time_point started = Clock::now();
    pumpMessagesUntil(started + kPatience, [&] {
        return Clock::now() >= started + kCallbackTime && tally.reportedRate > 0;
    });
    const double streamed = secondsBetween(started, Clock::now());
    Tavrin_StopPreview(camera_);
    dispatchWaitingMessages();  // notifications posted before the stop
    tally.expectedBuffer = nullptr;
    const Picture shown = readWindowPicture(window_.handle());
    Tavrin_Close(camera_);

    if (tally.frames > 1) {
        callbackRate_ = (tally.frames - 1) / secondsBetween(tally.firstFrame, tally.lastFrame);
    }
    reportedRate_ = tally.reportedRate / 10.0;
    std::printf(
        "      %d frame notifications in %.2f s: %.1f frames per second counted here, "
        "%.1f reported in the frame records\n",
        tally.frames, streamed, callbackRate_, reportedRate_);
    if (tally.frames == 0) {
        return fail("no frame notification arrived");
    }
    if (tally.failedFrames > 0) {
        return fail(std::to_string(tally.failedFrames) + " notifications reported failed frames" +
                    " (last code " + std::to_string(tally.lastFrameFailure) + ")");
    }
    if (tally.mismatchedRecords > 0) {
        return fail(std::to_string(tally.mismatchedRecords) +
                    " frame records did not describe the buffer given");
    }
    if (tally.reportedRate <= 0) {
        return fail("the frame records never reported a frame rate");
    }
    const Picture copied = pictureOfFrame(buffer.data(), width_, height_);
    std::printf(
        "      every record named the %d-byte buffer; it holds a %d x %d frame, mean "
        "brightness %.1f, checksum %08x\n",
        frameBytes_, width_, height_, meanBrightness(copied), checksum(copied));
    if (!samePixels(shown, copied)) {
        return fail("the buffer does not hold the frame the window shows last");
    }
    std::printf("      the buffer holds exactly the frame the window shows\n");
    return true;
}

bool Demo::stills() {
    std::printf("[4/%d] One snapshot saved in every still-image format\n", kSteps);
    std::fflush(stdout);
    if (!Tavrin_SnapShot(camera_, nullptr, 0, 1)) {
        return fail("no snapshot could be taken");
    }
    bool allSaved = true;
    for (const StillFormat& format : stillFormats()) {
        const std::filesystem::path path = output_ / format.demoName;
        if (!Tavrin_SaveImage(camera_, path.c_str(), format.fileType)) {
            allSaved = fail(std::string(format.demoName) + " could not be written");
            continue;
        }
        std::error_code error;
        const uint64_t bytes = std::filesystem::file_size(path, error);
        if (error || bytes == 0 || !hasFormatSignature(format, path.string())) {
            allSaved =
                fail(std::string(format.demoName) + " is missing, empty or not " + format.name);
            continue;
        }
        if (format.fileType == TAVRIN_FILE_RAW && bytes != static_cast<uint64_t>(frameBytes_)) {
            allSaved = fail("still.raw holds " + std::to_string(bytes) + " bytes, not the " +
                            std::to_string(frameBytes_) + " of a frame");
            continue;
        }
        std::printf("      %-16s %-8s %10llu bytes\n", format.demoName, format.name,
                    static_cast<unsigned long long>(bytes));
        files_.push_back({format.demoName, bytes});
    }
    return allSaved;
}

bool Demo::recording() {
    std::printf("[5/%d] AVI recording of %.1f s with a preview window\n", kSteps,
                kRecordingMs / 1000.0);
    std::fflush(stdout);
    const int32_t waitTime = Tavrin_GetWaitTime(camera_);
    Tavrin_SetWaitTime(camera_, kRecordingWaitMs);
    const std::filesystem::path path = output_ / kRecordingName;
    const RecordingOutcome outcome = recordFor(camera_, path.string(), kRecordingMs, true);
    Tavrin_Close(camera_);
    Tavrin_SetWaitTime(camera_, waitTime);
    if (!outcome.started) {
        return fail("the recording did not start");
    }
    if (!outcome.file) {
        return fail(std::string(kRecordingName) + " is missing or is no AVI file");
    }
    const AviSummary& avi = *outcome.file;
    recordingRate_ = avi.framesPerSecond();
    std::printf("      %s: %u frames of %u x %u, %.1f frames per second, %.2f s, %llu bytes\n",
                kRecordingName, avi.frames, avi.width, avi.height, recordingRate_, avi.seconds(),
                static_cast<unsigned long long>(avi.fileBytes));
    if (!outcome.endedByItself || !avi.finished) {
        return fail("the recording did not end by itself in time");
    }
    if (avi.width != static_cast<uint32_t>(width_) ||
        avi.height != static_cast<uint32_t>(height_)) {
        return fail("the recorded frames are not the camera's frame size");
    }
    // The recording runs from its first frame to the first frame past its
    // duration; a file that covers less was cut short. A millisecond of
    // rounding in the recorded rate is allowed for.
    if (avi.seconds() * 1000.0 < kRecordingMs - 1.0) {
        return fail("the file covers less than the duration asked for");
    }
    files_.push_back({kRecordingName, avi.fileBytes});
    return true;
}

void Demo::printSummary(int failures) const {
    std::printf("\nFiles written to %s:\n", output_.c_str());
    for (const WrittenFile& file : files_) {
        std::printf("  %-16s %12llu bytes\n", file.name.c_str(),
                    static_cast<unsigned long long>(file.bytes));
    }
    std::printf("Frame rates measured (frames per second):\n");
    std::printf("  preview window   %6.1f  frames delivered to the program\n", previewRate_);
    std::printf("  callback         %6.1f  frame notifications (%.1f in the frame records)\n",
                callbackRate_, reportedRate_);
    std::printf("  recording        %6.1f  in the AVI file\n", recordingRate_);
    if (failures == 0) {
        std::printf("The demonstration worked: every step succeeded.\n");
    } else {
        std::printf("The demonstration FAILED: %d of %d steps did not work.\n", failures, kSteps);
    }
}

// Takes the codes that opening the session queued, and the notifications
// that came with them, so that later steps start from an empty queue.
void forgetOpeningReports(TavrinCamera camera, DemoWindow& window) {
    dispatchWaitingMessages();
    while (Tavrin_GetLastError(camera) != 0) {
    }
    window.notifications().errors = 0;
}

}  // namespace

int runDemo(const Invocation& invocation) {
    CommandOptions options("demo");
    if (!options.parse(invocation.args, {"--out"})) {
        return kExitUsage;
    }
    const std::filesystem::path output = options.text("--out", kDefaultOutput);
    std::error_code error;
    std::filesystem::create_directories(output, error);
    if (error || !std::filesystem::is_directory(output)) {
        options.complain("the output folder " + output.string() + " cannot be created");
        return kExitFailed;
    }

    std::printf("[1/%d] Application window and camera session\n", kSteps);
    DemoWindow window;
    if (!window.create(656, 494)) {
        std::printf("      FAILED: the application window could not be created\n");
        return kExitFailed;
    }
    // The demonstration always runs against the simulated camera.
    Invocation simulated = invocation;
    simulated.simulated = true;
    CameraConnection connection(simulated, window.handle());
    if (!connection.ready()) {
        return connection.failureStatus();
    }
    const TavrinCamera camera = connection.handle();
    forgetOpeningReports(camera, window);
    char name[TAVRIN_NAME_CHARS] = "";
    Tavrin_GetDeviceName(camera, simulated.cameraIndex, name, TAVRIN_NAME_CHARS);
    const int32_t colourMode = Tavrin_GetColorMode(camera);
    Demo demo(camera, window, output);
    int failures = 0;
    if (!Tavrin_SetColorMode(camera, kDemoBits) ||
        !window.resizeClient(demo.width(), demo.height()) ||
        !Tavrin_SetPreviewWindow(camera, window.handle(), 0, 0, demo.width(), demo.height())) {
        std::printf(
            "      FAILED: the colour mode, the window size or the preview place "
            "was refused\n");
        printQueuedErrors(camera);
        ++failures;
    } else {
        std::printf(
            "      simulated camera %s, frames of %d x %d at %d bits per pixel; the "
            "preview goes into the application window, which receives the "
            "notifications\n",
            name, demo.width(), demo.height(), kDemoBits);
    }
    failures += demo.preview() ? 0 : 1;
    failures += demo.callback() ? 0 : 1;
    failures += demo.stills() ? 0 : 1;
    failures += demo.recording() ? 0 : 1;
    dispatchWaitingMessages();
    const Notifications& tally = window.notifications();
    std::printf("Error notifications: ");
    if (tally.errors == 0) {
        std::printf("none\n");
    } else {
        std::printf("%d (last code %d)\n", tally.errors, tally.lastError);
        failures += failures == 0 ? 1 : 0;
    }
    if (colourMode > 0) {
        Tavrin_SetColorMode(camera, colourMode);
    }
    demo.printSummary(failures);
    return failures == 0 ? kExitOk : kExitFailed;
}

}  // namespace tavrin::cli
