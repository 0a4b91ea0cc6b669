/*
 * Turns the emulator's argument list into EmulatorOptions. A word not starting with "--" is the
 * mount point, and each option takes the following word as its value. The first problem stops
 * parsing, returns nothing and puts the reason in error, so later words are never looked at.
 */
#include "sim/emulator/emulator_options.h"

#include <charconv>

namespace tavrin::sim {

namespace {

// A whole number from 1 up.
bool parseCount(const std::string& text, uint32_t& count) {
    uint32_t value = 0;
    const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars must consume the whole text: "12x", "-3", "+3" and "0" are all refused, a number
    // too big for uint32_t is an error rather than wrapping, and count stays untouched on failure.
    if (problem != std::errc() || end != text.data() + text.size() || value == 0) {
        return false;
    }
    count = value;
    return true;
}

// Any value other than the two names is taken as a picture path, unchecked here.
void setScene(const std::string& value, SimulatedCamera::Options& camera) {
    if (value == "moving") {
        camera.scene = Scene::Kind::Moving;
    } else if (value == "still") {
        camera.scene = Scene::Kind::Still;
    } else {
        camera.scene = Scene::Kind::Picture;
        camera.picturePath = value;
    }
}

}  // namespace

std::string emulatorUsage() {
    return "usage: tavrin-camera-emulator [--scene moving|still|PICTURE] [--fail-every K]\n"
           "                              [--silent-after N] [--unplug-after N] MOUNTPOINT\n"
           "Serves MOUNTPOINT/disk, the camera's disk, until SIGTERM or SIGINT.\n"
           "SIGUSR1 unplugs the camera, SIGUSR2 plugs it in again.\n";
}

std::optional<EmulatorOptions> parseEmulatorOptions(const std::vector<std::string>& arguments,
                                                    std::string& error) {
    EmulatorOptions options;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // rfind at position 0 tests for the prefix, so a word like "-x" is taken as the mount
        // point too, and a second such word is an error.
        if (argument.rfind("--", 0) != 0) {
            if (!options.mountPoint.empty()) {
                error = "more than one mount point: " + argument;
                return std::nullopt;
            }
            options.mountPoint = argument;
            continue;
        }
        // Each option takes a value, so one written last is reported as needing a value even when
        // it is unknown.
        if (i + 1 == arguments.size()) {
            error = argument + " needs a value";
            return std::nullopt;
        }
        // The value is taken whatever it looks like: "--scene --fail-every" makes "--fail-every" a
        // picture path.
        const std::string& value = arguments[++i];
        SimulatedCamera::Faults& faults = options.camera.faults;
        bool known = true;
        bool valid = true;
        if (argument == "--scene") {
            // When the value is refused, the options are discarded, so setScene having run already
            // leaves no trace.
            valid = !value.empty();
            setScene(value, options.camera);
        } else if (argument == "--fail-every") {
            valid = parseCount(value, faults.failEveryNthTransfer);
        } else if (argument == "--silent-after") {
            valid = parseCount(value, faults.silentAfterFrames);
        } else if (argument == "--unplug-after") {
            valid = parseCount(value, faults.unplugAfterFrames);
        } else {
            known = false;
        }
        if (!known) {
            error = "unknown option " + argument;
            return std::nullopt;
        }
        if (!valid) {
            error = "bad value for " + argument + ": " + value;
            return std::nullopt;
        }
    }
    if (options.mountPoint.empty()) {
        error = "no mount point";
        return std::nullopt;
    }
    return options;
}

}  // namespace tavrin::sim
