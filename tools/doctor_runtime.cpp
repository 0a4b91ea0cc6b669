/*
 * Runs the runtime checks: it finds the SDK library through one of its own functions, tries to
 * load the display module beside it, probes the X display's unix socket and looks for Japanese
 * fonts, and times a stream from a simulated camera. Each check appends its findings to the shared
 * report and returns. checkDisplay calls checkFont last, so the font finding follows the display
 * findings. checkSimulatedStream sets process environment variables before it initializes a
 * camera, and these stay set afterwards.
 */
#include "doctor_runtime.h"

#include <dlfcn.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "TavrinSdk.h"
#include "command_options.h"

namespace tavrin::cli {

namespace {

namespace fs = std::filesystem;

constexpr char kDisplayModuleName[] = "libTavrinSdk_USB3_730QV-display.so.1";
constexpr char kFontFix[] = "sudo apt-get install fonts-noto-cjk";
// File names of the Japanese fonts Debian packages, in lower case.
constexpr const char* kJapaneseFontNames[] = {
    "cjk", "ipag", "ipam", "ipaex", "takao", "vl-gothic", "vlgothic", "japanese", "sazanami"};
// A rate below this share of the sensor's pace points to a slow or busy machine.
constexpr double kSlowShare = 0.9;

// The real file that a path (a SONAME link) names.
std::string realFile(const std::string& path) {
    std::error_code ec;
    const fs::path real = fs::canonical(path, ec);
    // When the path cannot be resolved, for example a dangling link, it comes back unchanged, so
    // the caller always has something to print.
    return ec ? path : real.string();
}

std::string libraryFile() {
    Dl_info info{};
    // dladdr on the address of an SDK function names the shared object that actually supplied that
    // function in this process.
    if (dladdr(reinterpret_cast<void*>(&Tavrin_GetDllVersion), &info) == 0 ||
        info.dli_fname == nullptr) {
        return {};
    }
    return realFile(info.dli_fname);
}

std::string displayModulePath(const std::string& library) {
    // A non-empty TAVRIN_DISPLAY_MODULE overrides the location. Otherwise the module is expected
    // in the same folder as the resolved library file; with an empty library path the result is
    // the bare module name.
    if (const char* path = std::getenv("TAVRIN_DISPLAY_MODULE"); path != nullptr && path[0] != 0) {
        return path;
    }
    return fs::path(library).parent_path().append(kDisplayModuleName).string();
}

bool connects(const std::string& socketPath) {
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return false;
    }
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address is value-initialised and at most size-1 bytes are copied, so sun_path always
    // ends in a zero; a path that is too long is cut off.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    const bool connected =
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
    ::close(fd);
    return connected;
}

// The file name of a Japanese font under folder; empty when there is none.
std::string japaneseFontIn(const std::string& folder) {
    std::error_code ec;
    // An error, such as a missing or unreadable folder, ends the walk quietly with no match
    // instead of throwing. The first file whose lower-cased name contains any listed fragment
    // wins; "NotoSansCJK-Regular.ttc", for example, matches "cjk".
    for (fs::recursive_directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(),
                       [](unsigned char c) { return std::tolower(c); });
        for (const char* font : kJapaneseFontNames) {
            if (lower.find(font) != std::string::npos) {
                return name;
            }
        }
    }
    return {};
}

void checkFont(const DoctorHost& host, DoctorReport& report) {
    std::vector<std::string> folders = {host.path("/usr/share/fonts"),
                                        host.path("/usr/local/share/fonts")};
    // HOME is not prefixed by the host root, so the home font folders are searched only when no
    // root is set.
    if (const char* home = std::getenv("HOME"); home != nullptr && host.root.empty()) {
        folders.push_back(std::string(home) + "/.local/share/fonts");
        folders.push_back(std::string(home) + "/.fonts");
    }
    std::string found;
    // The search stops at the first folder that yields a match.
    for (size_t i = 0; i < folders.size() && found.empty(); ++i) {
        found = japaneseFontIn(folders[i]);
    }
    report.add({"display", "Japanese font", found.empty() ? Verdict::Warning : Verdict::Fine,
                found.empty() ? "none found: Japanese dialogs (--lang ja) show no text"
                              : "installed (" + found + ")",
                found.empty() ? kFontFix : ""});
}

}  // namespace

std::string xSocketPath(const std::string& display) {
    // rfind takes the last colon. A host part other than empty or "unix" means a display on
    // another machine. Example: "unix:1.0" gives host "unix" and number "1" once the screen ".0"
    // is dropped, which yields /tmp/.X11-unix/X1.
    const size_t colon = display.rfind(':');
    if (colon == std::string::npos) {
        return {};
    }
    const std::string host = display.substr(0, colon);
    if (!host.empty() && host != "unix") {
        return {};
    }
    std::string number = display.substr(colon + 1);
    number = number.substr(0, number.find('.'));
    // A missing or non-numeric display number, as in ":" or ":abc", gives an empty path.
    if (number.empty() ||
        !std::all_of(number.begin(), number.end(), [](char c) { return std::isdigit(c); })) {
        return {};
    }
    return "/tmp/.X11-unix/X" + number;
}

void checkLibrary(DoctorReport& report) {
    const std::string library = libraryFile();
    char version[64];
    std::snprintf(version, sizeof version, "interface version 0x%08X",
                  static_cast<unsigned>(Tavrin_GetDllVersion()));
    report.add({"library", "SDK library", Verdict::Fine,
                (library.empty() ? std::string("(file unknown)") : library) + ", " + version, ""});

    const std::string module = displayModulePath(library);
    // A missing file and a file that fails to load are reported separately, so each one gets its
    // own fix.
    if (::access(module.c_str(), F_OK) != 0) {
        report.add({"library", "display module", Verdict::Warning,
                    module + " is missing: windows stay in memory, nothing shows on the screen",
                    "sudo apt-get install libtavrinsdk-usb3-730qv-display1"});
        return;
    }
    // RTLD_NOW resolves every symbol at load time, so a missing dependency fails here with
    // dlerror's reason. The handle is closed right after, because only loadability is being
    // checked.
    void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr) {
        const char* reason = dlerror();
        report.add({"library", "display module", Verdict::Warning,
                    module + " does not load (" + (reason != nullptr ? reason : "?") +
                        "): windows stay in memory",
                    "sudo apt-get install libxcb1 libxcb-shm0 libxkbcommon0 libxkbcommon-x11-0"});
        return;
    }
    dlclose(handle);
    report.add({"library", "display module", Verdict::Fine, realFile(module) + " loads", ""});
}

void checkDisplay(const DoctorHost& host, DoctorReport& report) {
    const char* display = std::getenv("DISPLAY");
    const char* choice = std::getenv("TAVRIN_DISPLAY");
    if (choice != nullptr && std::strcmp(choice, "off") == 0) {
        report.add({"display", "TAVRIN_DISPLAY", Verdict::Note,
                    "off: windows stay in memory even where a display is", ""});
    }
    if (display == nullptr || display[0] == '\0') {
        report.add({"display", "DISPLAY", Verdict::Note,
                    "not set: the camera works, but previews and dialogs stay in memory",
                    "run from a desktop session to see them (or start Xvfb and set DISPLAY)"});
    } else {
        const std::string socket = xSocketPath(display);
        if (socket.empty()) {
            report.add({"display", "DISPLAY", Verdict::Note,
                        std::string(display) + ": a display on another host, not checked", ""});
        } else {
            // The socket is tried at its real path first and then under the host root, so a test
            // tree can also provide one.
            const bool up = connects(socket) || connects(host.path(socket));
            report.add({"display", "DISPLAY", up ? Verdict::Fine : Verdict::Warning,
                        std::string(display) +
                            (up ? ": the X server answers" : ": no X server answers at " + socket),
                        up ? "" : "start the X server, or set DISPLAY to one that runs"});
        }
    }
    checkFont(host, report);
}

void checkSimulatedStream(DoctorReport& report) {
    // A temporary folder named after the process id holds the throwaway settings file. It is
    // removed afterwards, together with anything written into it.
    const fs::path folder =
        fs::temp_directory_path() / ("tavrin-doctor-" + std::to_string(getpid()));
    std::error_code ec;
    fs::create_directories(folder, ec);
    // These variables point the SDK at the throwaway settings file, give it an empty drive list
    // and ask for two simulated cameras. setenv's last argument overwrites any earlier values.
    setenv("TAVRIN_REGISTRY", (folder / "user.reg").c_str(), 1);
    setenv("TAVRIN_DRIVES", "", 1);
    setenv("TAVRIN_SIM_CAMERAS", "2", 1);

    using Clock = std::chrono::steady_clock;
    long delivered = 0;
    double seconds = 0;
    // A zero handle means no camera was obtained; delivered then stays 0, and a problem is
    // reported below.
    const TavrinCamera camera = Tavrin_Initialize(nullptr);
    if (camera != 0) {
        // The buffer is sized for one frame in the camera's current colour mode, and GetImage is
        // told that size.
        std::vector<uint8_t> frame(
            static_cast<size_t>(frameBytes(camera, Tavrin_GetColorMode(camera))));
        Tavrin_SetWaitTime(camera, 0);
        if (Tavrin_StartPreview(camera)) {
            Clock::time_point first{};
            Clock::time_point last{};
            const Clock::time_point started = Clock::now();
            // The loop runs for 3 s at most. It ends sooner once at least two frames have arrived
            // and a full second separates the first frame from the last, so the rate is measured
            // over about one second.
            while (Clock::now() - started < std::chrono::seconds(3) &&
                   (delivered < 2 || last - first < std::chrono::seconds(1))) {
                if (Tavrin_GetImage(camera, frame.data(), static_cast<int32_t>(frame.size()), 1) ==
                    1) {
                    last = Clock::now();
                    // first is set on the first delivered frame and kept after that; last moves
                    // with every frame.
                    first = delivered++ == 0 ? last : first;
                } else {
                    // When GetImage does not return 1, the loop sleeps 200 µs before polling
                    // again, so it does not spin.
                    std::this_thread::sleep_for(std::chrono::microseconds(200));
                }
            }
            seconds = std::chrono::duration<double>(last - first).count();
            Tavrin_StopPreview(camera);
        }
        Tavrin_Release(camera);
    }
    fs::remove_all(folder, ec);

    // With fewer than two frames there is no interval to measure, so the check counts as a
    // problem.
    if (delivered < 2 || seconds <= 0) {
        report.add({"stream", "simulated camera", Verdict::Problem,
                    "delivered " + std::to_string(delivered) + " frames in 3 s",
                    "reinstall the SDK's library; run `tavrin --sim stream` to see the error"});
        return;
    }
    // The rate counts intervals, not frames: 147 frames with 1.0 s from the first to the last give
    // 146 fps. Anything below 0.9 × 146.5 ≈ 131.9 fps is a warning.
    const double rate = static_cast<double>(delivered - 1) / seconds;
    char detail[128];
    std::snprintf(detail, sizeof detail, "%.1f frames per second of the %.1f expected", rate,
                  kExpectedFrameRate);
    const bool slow = rate < kExpectedFrameRate * kSlowShare;
    report.add({"stream", "simulated camera", slow ? Verdict::Warning : Verdict::Fine,
                std::string(detail) + (slow ? ": this machine is slow or busy" : ""),
                slow ? "close other busy programs; a camera on this machine drops frames" : ""});
}

}  // namespace tavrin::cli
