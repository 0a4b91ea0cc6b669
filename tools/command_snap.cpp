// tavrin snap: takes one frame and saves it as a still image.
#include <cstdio>
#include <filesystem>
#include <string>

#include "camera_connection.h"
#include "cli_command.h"
#include "command_options.h"
#include "still_formats.h"

namespace tavrin::cli {

// The options are checked and the still format is chosen before connecting, so a command-line
// mistake costs no camera time.
int runSnap(const Invocation& invocation) {
    CommandOptions options("snap");
    if (!options.parse(invocation.args, {"-o", "--format", "--mode"})) {
        return kExitUsage;
    }
    int32_t bits = 0;
    if (!options.colourMode(bits)) {
        return kExitUsage;
    }
    const std::string fileName = options.required("-o", "-o FILE names the image to write");
    if (fileName.empty()) {
        return kExitUsage;
    }
    // An explicit --format wins; otherwise the name's ending decides, and
    // names without a known ending get a BMP file.
    const StillFormat* format = options.has("--format") ? findStillFormat(options.text("--format"))
                                                        : stillFormatForFileName(fileName);
    // findStillFormat returns null for an unknown name; only an explicit --format turns that into
    // a usage error, while an unknown file ending falls back to BMP below.
    if (options.has("--format") && format == nullptr) {
        options.complain("--format takes one of " + stillFormatNames());
        return kExitUsage;
    }
    if (format == nullptr) {
        format = findStillFormat("bmp");
    }

    CameraConnection connection(invocation);
    if (!connection.ready()) {
        return connection.failureStatus();
    }
    const TavrinCamera camera = connection.handle();
    if (!options.applyColourMode(camera, bits)) {
        return kExitFailed;
    }
    // No buffer is passed (null, size 0); the file is written by Tavrin_SaveImage on the same
    // handle, so these two calls must stay in this order.
    if (!Tavrin_SnapShot(camera, nullptr, 0, 1)) {
        return options.fail(camera, "no frame could be taken");
    }
    if (!Tavrin_SaveImage(camera, fileName.c_str(), format->fileType)) {
        return options.fail(camera, "the image could not be written to " + fileName);
    }
    std::error_code error;
    // The error_code overload does not throw; an error here means the SDK reported success but no
    // file can be measured, so the camera's error queue is not printed.
    const auto bytes = std::filesystem::file_size(fileName, error);
    if (error) {
        options.complain(fileName + " was not written");
        return kExitFailed;
    }
    // The colour mode is read back from the camera, so without --mode the session's current depth
    // is what gets reported.
    std::printf("%s: %d x %d, %d bits per pixel, %s, %llu bytes\n", fileName.c_str(),
                Tavrin_Width(camera), Tavrin_Height(camera), Tavrin_GetColorMode(camera),
                format->name, static_cast<unsigned long long>(bytes));
    return kExitOk;
}

}  // namespace tavrin::cli
