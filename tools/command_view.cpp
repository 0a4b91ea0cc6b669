// tavrin view: the live viewer, the program to run first with a camera.
// Its window and keys are described in viewer_window.h.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "camera_connection.h"
#include "cli_command.h"
#include "command_options.h"
#include "viewer_window.h"

namespace tavrin::cli {

namespace {

// The SDK's windows appear where DISPLAY names a display and TAVRIN_DISPLAY
// does not turn that off.
bool displayPresent() {
    const char* display = std::getenv("DISPLAY");
    const char* choice = std::getenv("TAVRIN_DISPLAY");
    return display != nullptr && display[0] != '\0' &&
           (choice == nullptr || std::strcmp(choice, "off") != 0);
}

// The dialogs take their language from the locale; --lang sets it for this
// process, so that the viewer and the dialogs speak the same language.
bool chooseLanguage(const CommandOptions& options) {
    if (!options.has("--lang")) {
        return true;
    }
    const std::string language = options.text("--lang");
    if (language == "ja") {
        setenv("LC_ALL", "ja_JP.UTF-8", 1);
    } else if (language == "en") {
        setenv("LC_ALL", "en_US.UTF-8", 1);
    } else {
        options.complain("--lang takes en or ja");
        return false;
    }
    return true;
}

std::string cameraName(TavrinCamera camera, int index) {
    char name[TAVRIN_NAME_CHARS] = {};
    return Tavrin_GetDeviceName(camera, index, name, sizeof name) ? name : "camera";
}

}  // namespace

int runView(const Invocation& invocation) {
    CommandOptions options("view");
    if (!options.parse(invocation.args, {"--lang", "--format", "--out", "--mode"}) ||
        !chooseLanguage(options)) {
        return kExitUsage;
    }
    int32_t bits = 0;
    if (!options.colourMode(bits)) {
        return kExitUsage;
    }
    ViewerOptions viewer;
    viewer.stillFormat = findStillFormat(options.text("--format", "png"));
    if (viewer.stillFormat == nullptr) {
        options.complain("--format takes one of " + stillFormatNames());
        return kExitUsage;
    }
    viewer.outputFolder = options.text("--out", ".");
    if (!std::filesystem::is_directory(viewer.outputFolder)) {
        options.complain("--out names no folder: " + viewer.outputFolder);
        return kExitUsage;
    }
    if (!displayPresent()) {
        options.complain("needs a display: set DISPLAY (and leave TAVRIN_DISPLAY unset)");
        return kExitFailed;
    }

    ViewerWindow window(viewer);
    if (!window.create()) {
        options.complain("the window could not be made");
        return kExitFailed;
    }
    CameraConnection connection(invocation, window.handle());
    if (!connection.ready()) {
        return connection.failureStatus();
    }
    if (!options.applyColourMode(connection.handle(), bits)) {
        return kExitFailed;
    }
    return window.run(connection.handle(), cameraName(connection.handle(), invocation.cameraIndex));
}

}  // namespace tavrin::cli
