// tavrin stream: streams frames into the program with Tavrin_GetImage, and
// reports the delivered frame rate and the processor time each frame cost
// the whole process (the SDK's threads and this one). Where a display is
// there, the SDK's own preview window shows the stream on the screen
// (Tavrin_Preview) and closing it ends the stream; elsewhere the stream
// runs without a window (Tavrin_StartPreview).
#include <time.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "camera_connection.h"
#include "cli_command.h"
#include "command_options.h"
#include "message_pump.h"

namespace tavrin::cli {

namespace {

// How long to wait for the next frame before giving up.
constexpr auto kStallLimit = std::chrono::seconds(2);
// Rest between polls that find no new frame; far below a frame period.
constexpr auto kPollRest = std::chrono::microseconds(200);

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// The SDK shows its windows where DISPLAY names a display and TAVRIN_DISPLAY
// does not turn that off.
bool displayPresent() {
    const char* display = std::getenv("DISPLAY");
    const char* choice = std::getenv("TAVRIN_DISPLAY");
    return display != nullptr && display[0] != '\0' &&
           (choice == nullptr || std::strcmp(choice, "off") != 0);
}

// Delivers this thread's messages (the preview window is this thread's);
// true when the user closed a window.
bool dispatchUntilClosed() {
    bool closed = false;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        closed = closed || msg.message == WM_CLOSE;
        DispatchMessageA(&msg);
    }
    return closed;
}

}  // namespace

int runStream(const Invocation& invocation) {
    CommandOptions options("stream");
    if (!options.parse(invocation.args, {"--frames", "--mode", "--wait"})) {
        return kExitUsage;
    }
    // With a window on the screen, --frames 0 streams until it is closed.
    const bool showing = displayPresent();
    long frames = 0;
    long wait = 0;
    int32_t bits = 0;
    if (!options.number("--frames", showing ? 0 : 1, 1000000, 300, frames) ||
        !options.number("--wait", 0, 1000, -1, wait) || !options.colourMode(bits)) {
        return kExitUsage;
    }

    CameraConnection connection(invocation);
    if (!connection.ready()) {
        return connection.failureStatus();
    }
    const TavrinCamera camera = connection.handle();
    if ((bits != 0 && !Tavrin_SetColorMode(camera, bits)) ||
        (options.has("--wait") && !Tavrin_SetWaitTime(camera, static_cast<int32_t>(wait)))) {
        return options.fail(camera, "the colour mode or the wait time was refused");
    }
    bits = Tavrin_GetColorMode(camera);
    std::vector<uint8_t> frame(static_cast<size_t>(frameBytes(camera, bits)));
    const auto frameSize = static_cast<int32_t>(frame.size());

    const double cpuBefore = processCpuSeconds();
    const Clock::time_point started = Clock::now();
    if (!(showing ? Tavrin_Preview(camera) : Tavrin_StartPreview(camera))) {
        return options.fail(camera, "streaming could not start");
    }
    long delivered = 0;
    bool closed = false;
    Clock::time_point first{};
    Clock::time_point last = started;
    while ((frames == 0 || delivered < frames) && Clock::now() - last < kStallLimit) {
        if (showing && dispatchUntilClosed()) {
            closed = true;
            break;
        }
        if (Tavrin_GetImage(camera, frame.data(), frameSize, 1) == 1) {
            last = Clock::now();
            first = delivered == 0 ? last : first;
            ++delivered;
        } else {
            std::this_thread::sleep_for(kPollRest);
        }
    }
    Tavrin_StopPreview(camera);
    const double cpu = processCpuSeconds() - cpuBefore;

    std::printf("Streamed %ld of %ld frames, %d x %d at %d bits per pixel, wait time %d ms\n",
                delivered, frames, Tavrin_Width(camera), Tavrin_Height(camera), bits,
                Tavrin_GetWaitTime(camera));
    if (delivered == 0) {
        return options.fail(camera, "no frame arrived within " +
                                        std::to_string(std::chrono::seconds(kStallLimit).count()) +
                                        " s");
    }
    std::printf("  first frame after       %8.1f ms\n", secondsBetween(started, first) * 1e3);
    if (delivered > 1) {
        std::printf("  delivered frame rate    %8.1f frames per second\n",
                    static_cast<double>(delivered - 1) / secondsBetween(first, last));
    }
    std::printf("  processor time          %8.3f ms per frame (%.2f s in all, whole process)\n",
                cpu * 1e3 / static_cast<double>(delivered), cpu);
    if (closed) {
        std::printf("  the preview window was closed\n");
    } else if (frames == 0 || delivered < frames) {
        return options.fail(camera, "the frames stopped arriving");
    }
    return kExitOk;
}

}  // namespace tavrin::cli
