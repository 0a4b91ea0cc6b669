// The library's exported functions driven as a careless application would:
// each input is a sequence of up to 32 calls with handles that are live,
// released, zero or made up, any values, buffers that are missing or short
// (never longer than they claim), windows that exist or not, and file names
// in a folder of the fuzzer's own, against a simulated camera. No call may
// crash, hang, leak, print or write outside that folder.
//
// Dialogs are closed as soon as they open (OK or Cancel, as the input says);
// streams and recordings end when the input's sessions are released.
#include <fuzzer/FuzzedDataProvider.h>
#include <stdlib.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TavrinPlatform.h"
#include "TavrinSdk.h"
#include "output_check.h"

namespace {

namespace fs = std::filesystem;

// What every input shares: the folder, the windows, the dialog hook.
struct World {
    fs::path folder;           // the files that calls name; the working directory
    HWND window = nullptr;     // a window of this thread, for notifications and parents
    HWND destroyed = nullptr;  // a window that no longer exists
    INT_PTR dialogResult = IDCANCEL;
};

World& world() {
    static World instance;
    return instance;
}

LRESULT windowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    return DefWindowProcA(window, message, wParam, lParam);
}

BOOL closeDialogAtOnce(HWND dialog, UINT event, void* /*context*/) {
    if (event == DIALOG_AUTOMATION_CREATED) {
        EndDialog(dialog, world().dialogResult);
    }
    return FALSE;
}

// The values an input draws from, and what must outlive its calls.
class Input {
  public:
    explicit Input(FuzzedDataProvider& data) : data_(data) {}
    ~Input() {
        for (TavrinCamera camera : live_) {
            Tavrin_Release(camera);
        }
        MSG message;
        while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        }
    }

    bool more() const { return data_.remaining_bytes() > 0; }
    uint8_t choice(uint8_t last) { return data_.ConsumeIntegralInRange<uint8_t>(0, last); }

    TavrinCamera camera() {
        switch (choice(4)) {
            case 0:
                return 0;
            case 1:
                return released_.empty() ? 1 : released_[choice(255) % released_.size()];
            case 2:
                return data_.ConsumeIntegral<uint32_t>();
            default:
                return live_.empty() ? 0 : live_[choice(255) % live_.size()];
        }
    }
    void opened(TavrinCamera camera) {
        if (camera != 0) {
            live_.push_back(camera);
        }
    }
    void release(TavrinCamera camera) {
        for (size_t i = 0; i < live_.size(); ++i) {
            if (live_[i] == camera) {
                live_.erase(live_.begin() + static_cast<std::ptrdiff_t>(i));
                released_.push_back(camera);
            }
        }
    }
    size_t liveCount() const { return live_.size(); }

    int32_t value() {
        static constexpr int32_t kTelling[] = {
            0,   1,   -1,  2,   3,    5,    8,      9,       10,      16,
            24,  27,  28,  32,  48,   64,   100,    128,     255,     256,
            494, 524, 525, 656, 1023, 1024, 0x7FFF, 0x10000, INT_MAX, INT_MIN};
        if (data_.ConsumeBool()) {
            return kTelling[choice(sizeof kTelling / sizeof kTelling[0] - 1)];
        }
        return data_.ConsumeIntegral<int32_t>();
    }

    int32_t* flag() { return data_.ConsumeBool() ? &flag_ : nullptr; }

    HWND window() {
        switch (choice(3)) {
            case 0:
                return nullptr;
            case 1:
                return world().window;
            case 2:
                return world().destroyed;
            default:
                return reinterpret_cast<HWND>(
                    static_cast<uintptr_t>(data_.ConsumeIntegral<uint32_t>()));
        }
    }

    // A buffer of exactly the size it claims (so that a write past it is
    // caught), or none with any size; kept until the input's end, since a
    // stream writes into it until it stops.
    void* buffer(int32_t& size) {
        if (choice(7) == 0) {
            size = value();
            return nullptr;
        }
        static constexpr int32_t kSizes[] = {
            0, 1, 15, 16, 656 * 494, 656 * 494 * 3, 656 * 494 * 4, 656 * 494 * 8};
        size = data_.ConsumeBool() ? kSizes[choice(7)]
                                   : data_.ConsumeIntegralInRange<int32_t>(0, 656 * 494 * 8);
        buffers_.push_back(std::make_unique<uint8_t[]>(static_cast<size_t>(size)));
        return buffers_.back().get();
    }

    // A file name inside the folder (or the folder itself, a missing
    // subfolder, an empty name), or none.
    const char* name() {
        std::string leaf;
        for (char c : data_.ConsumeRandomLengthString(12)) {
            leaf.push_back(c == '/' || c == '\0' ? '_' : c);
        }
        if (leaf == "." || leaf == "..") {
            leaf = "dots";
        }
        switch (choice(5)) {
            case 0:
                return nullptr;
            case 1:
                names_.push_back("");
                break;
            case 2:
                names_.push_back(world().folder.string());
                break;
            case 3:
                names_.push_back((world().folder / "missing" / leaf).string());
                break;
            default:
                names_.push_back((world().folder / ("f" + leaf)).string());
        }
        return names_.back().c_str();
    }
    // The same in UTF-16, or a few raw code units (unpaired surrogates).
    const WCHAR* wideName() {
        std::vector<WCHAR> wide;
        if (data_.ConsumeBool()) {
            const char* narrow = name();
            if (narrow == nullptr) {
                return nullptr;
            }
            for (const char* c = narrow; *c != '\0'; ++c) {
                wide.push_back(static_cast<uint8_t>(*c));
            }
        } else {
            const std::string folder = world().folder.string() + "/";
            wide.assign(folder.begin(), folder.end());
            for (int n = choice(6); n > 0; --n) {
                wide.push_back(data_.ConsumeIntegral<WCHAR>() | 1);
            }
        }
        wide.push_back(0);
        wideNames_.push_back(std::move(wide));
        return wideNames_.back().data();
    }

  private:
    FuzzedDataProvider& data_;
    std::vector<TavrinCamera> live_;
    std::vector<TavrinCamera> released_;
    std::vector<std::unique_ptr<uint8_t[]>> buffers_;
    std::vector<std::string> names_;
    std::vector<std::vector<WCHAR>> wideNames_;
    int32_t flag_ = 0;
};

using Call = void (*)(Input&);

#define CAMERA_ONLY(f) [](Input& in) { f(in.camera()); }
#define WITH_VALUE(f) [](Input& in) { f(in.camera(), in.value()); }
#define WITH_FLAG(f) [](Input& in) { f(in.camera(), in.flag()); }
#define SET_GET(name) WITH_VALUE(Tavrin_Set##name), WITH_FLAG(Tavrin_Get##name)
#define FIXED(f) [](Input& in) { f(in.camera(), in.value(), in.value()); }

// The committed seeds name calls by their place here: new calls go last.
const Call kCalls[] = {
    [](Input&) { Tavrin_GetDllVersion(); },
    [](Input& in) {
        if (in.liveCount() < 3) {  // each session runs threads of its own
            in.opened(Tavrin_Initialize(in.window()));
        }
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        Tavrin_Release(camera);
        in.release(camera);
    },
    CAMERA_ONLY(Tavrin_GetLastError),
    WITH_VALUE(Tavrin_GetStatus),
    CAMERA_ONLY(Tavrin_GetSubSample),
    WITH_FLAG(Tavrin_GetVideoFormat),
    WITH_FLAG(Tavrin_GetHalfClock),
    WITH_FLAG(Tavrin_GetSamplingRate),
    FIXED(Tavrin_Fps),
    FIXED(Tavrin_GetCameraType),
    FIXED(Tavrin_GetCaptureWindowEx),
    FIXED(Tavrin_GetIOPort),
    FIXED(Tavrin_SetCameraType),
    FIXED(Tavrin_SetCaptureWindow),
    FIXED(Tavrin_SetCaptureWindowEx),
    FIXED(Tavrin_SetCrossbar),
    FIXED(Tavrin_SetHalfClock),
    FIXED(Tavrin_SetIOPort),
    FIXED(Tavrin_SetSamplingRate),
    FIXED(Tavrin_SetSubSample),
    FIXED(Tavrin_Trigger),
    WITH_VALUE(Tavrin_SetDeviceNumber),
    [](Input& in) {
        if (in.choice(3) == 0) {
            Tavrin_EnumDevice(in.camera(), nullptr);
        } else {
            static char names[TAVRIN_NAME_LIST_ENTRIES][TAVRIN_NAME_CHARS];
            Tavrin_EnumDevice(in.camera(), names);
        }
    },
    [](Input& in) {
        if (in.choice(3) == 0) {
            Tavrin_EnumDeviceW(in.camera(), nullptr);
        } else {
            static WCHAR names[TAVRIN_NAME_LIST_ENTRIES][TAVRIN_NAME_CHARS];
            Tavrin_EnumDeviceW(in.camera(), names);
        }
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const int32_t index = in.value();
        int32_t size = 0;
        void* buffer = in.buffer(size);
        Tavrin_GetDeviceName(camera, index, static_cast<char*>(buffer), size);
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const int32_t index = in.value();
        int32_t size = 0;
        void* buffer = in.buffer(size);
        // size counts characters: a buffer of size bytes holds size / 2
        Tavrin_GetDeviceNameW(camera, index, static_cast<WCHAR*>(buffer), size / 2);
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        if (in.choice(3) == 0) {
            Tavrin_GetCameraInfo(camera, nullptr);
            return;
        }
        TavrinCameraInfo info{};
        info.RecordSize = static_cast<uint32_t>(in.value());
        Tavrin_GetCameraInfo(camera, &info);
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const int32_t id = in.value();
        Tavrin_SetFilterValue(camera, id, in.value());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const int32_t id = in.value();
        Tavrin_GetFilterValue(camera, id, in.flag());
    },
    SET_GET(Brightness),
    SET_GET(Contrast),
    SET_GET(Hue),
    SET_GET(Saturation),
    SET_GET(Sharpness),
    SET_GET(BayerGainRGB),
    SET_GET(BayerGainRed),
    SET_GET(BayerGainGreen),
    SET_GET(BayerGainBlue),
    SET_GET(BayerGainAuto),
    SET_GET(Gamma),
    SET_GET(BayerMode),
    SET_GET(GlobalGain),
    SET_GET(ColorGainRed),
    SET_GET(ColorGainGreen1),
    SET_GET(ColorGainGreen2),
    SET_GET(ColorGainBlue),
    SET_GET(ExposureTime),
    SET_GET(GrayMode),
    SET_GET(GrayGainR),
    SET_GET(GrayGainG1),
    SET_GET(GrayGainG2),
    SET_GET(GrayGainB),
    SET_GET(GrayOffsetR),
    SET_GET(GrayOffsetG1),
    SET_GET(GrayOffsetG2),
    SET_GET(GrayOffsetB),
    WITH_VALUE(Tavrin_SetMirrorV),
    CAMERA_ONLY(Tavrin_GetMirrorV),
    WITH_VALUE(Tavrin_SetMirrorH),
    CAMERA_ONLY(Tavrin_GetMirrorH),
    SET_GET(AutoIris),
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const int32_t address = in.value();
        Tavrin_WriteSromID(camera, address, in.value());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const int32_t address = in.value();
        Tavrin_ReadSromID(camera, address, in.flag());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const int32_t address = in.value();
        Tavrin_WriteRegister(camera, address, in.value());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const int32_t address = in.value();
        Tavrin_ReadRegister(camera, address, in.flag());
    },
    WITH_FLAG(Tavrin_GetRealExposureTime),
    CAMERA_ONLY(Tavrin_Close),
    CAMERA_ONLY(Tavrin_StartPreview),
    CAMERA_ONLY(Tavrin_StopPreview),
    CAMERA_ONLY(Tavrin_Capture),
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        int32_t size = 0;
        void* buffer = in.buffer(size);
        Tavrin_SnapShot(camera, buffer, size, in.value());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        int32_t size = 0;
        void* buffer = in.buffer(size);
        Tavrin_GetImage(camera, buffer, size, in.value());
    },
    CAMERA_ONLY(Tavrin_Preview),
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        HWND window = in.window();
        int32_t size = 0;
        void* buffer = in.buffer(size);
        Tavrin_CallBackPreview(camera, window, buffer, size, in.value());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        HWND parent = in.window();
        const int32_t x = in.value();
        const int32_t y = in.value();
        const int32_t width = in.value();
        Tavrin_SetPreviewWindow(camera, parent, x, y, width, in.value());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const char* name = in.name();
        const auto duration = static_cast<uint32_t>(in.value());
        Tavrin_Record(camera, name, duration, in.value());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const WCHAR* name = in.wideName();
        const auto duration = static_cast<uint32_t>(in.value());
        Tavrin_RecordW(camera, name, duration, in.value());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        world().dialogResult = in.choice(1) == 0 ? IDOK : IDCANCEL;
        Tavrin_SetCameraDlg(camera, in.window());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        world().dialogResult = in.choice(1) == 0 ? IDOK : IDCANCEL;
        Tavrin_SetImageDlg(camera, in.window());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        world().dialogResult = in.choice(1) == 0 ? IDOK : IDCANCEL;
        Tavrin_SetAnalogDlg(camera, in.window());
    },
    CAMERA_ONLY(Tavrin_Width),
    CAMERA_ONLY(Tavrin_Height),
    WITH_VALUE(Tavrin_SetColorMode),
    CAMERA_ONLY(Tavrin_GetColorMode),
    WITH_VALUE(Tavrin_SetWaitTime),
    CAMERA_ONLY(Tavrin_GetWaitTime),
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const char* name = in.name();
        Tavrin_SaveImage(camera, name, in.value());
    },
    [](Input& in) {
        const TavrinCamera camera = in.camera();
        const WCHAR* name = in.wideName();
        Tavrin_SaveImageW(camera, name, in.value());
    },
    // Not an export: lets time pass, so that streams deliver frames.
    [](Input& in) { ::usleep(1000u * in.choice(20)); },
};
constexpr size_t kCallCount = sizeof kCalls / sizeof kCalls[0];
// Starting a stream takes the library a few hundred milliseconds; this many
// calls keep an input well inside the time after which it counts as a hang.
constexpr int kMostCalls = 32;

// Nothing but the two folders beside each other: a file anywhere else in
// the fuzzer's own folder was written outside the folder the calls named.
void checkNothingOutside() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(world().folder.parent_path(), ignored)) {
        const std::string name = entry.path().filename().string();
        if (name != "files" && name != "settings") {
            std::fprintf(stderr, "written outside the folder: %s\n", entry.path().c_str());
            std::abort();
        }
    }
}

// Every file the input left in the folder goes, so that inputs do not
// depend on one another.
void emptyFolder() {
    std::error_code ignored;
    for (const auto& entry : fs::directory_iterator(world().folder, ignored)) {
        fs::remove_all(entry.path(), ignored);
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
    World& w = world();
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp != nullptr && tmp[0] != '\0' ? tmp : "/tmp") +
                          "/tavrin-exports-fuzz-XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        std::perror("mkdtemp");
        std::abort();
    }
    // Files named by the calls (and relative names) in one folder, the
    // settings in another beside it; a simulated camera at drive 1 and none
    // of the machine's disks.
    const fs::path root = pattern;
    w.folder = root / "files";
    fs::create_directory(w.folder);
    ::setenv("TAVRIN_REGISTRY", (root / "settings" / "user.reg").c_str(), 1);
    ::setenv("TAVRIN_SIM_CAMERAS", "1", 1);
    ::setenv("TAVRIN_DRIVES", "", 1);
    ::unsetenv("TAVRIN_SIM_SCENE");
    ::unsetenv("DISPLAY");
    if (::chdir(w.folder.c_str()) != 0) {
        std::abort();
    }
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = windowProcedure;
    windowClass.lpszClassName = "ExportsFuzzer";
    RegisterClassExA(&windowClass);
    w.window = CreateWindowExA(0, "ExportsFuzzer", "", 0, 0, 0, 100, 100, nullptr, nullptr, nullptr,
                               nullptr);
    w.destroyed = CreateWindowExA(0, "ExportsFuzzer", "", 0, 0, 0, 10, 10, nullptr, nullptr,
                                  nullptr, nullptr);
    DestroyWindow(w.destroyed);
    SetDialogAutomationHook(closeDialogAtOnce, nullptr);
    std::atexit([] {
        std::error_code ignored;
        fs::remove_all(world().folder.parent_path(), ignored);
    });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    FuzzedDataProvider provider(data, size);
    {
        const tavrin::fuzz::OutputCheck quiet;
        Input input(provider);
        for (int calls = 0; calls < kMostCalls && input.more(); ++calls) {
            kCalls[input.choice(static_cast<uint8_t>(kCallCount - 1))](input);
        }
    }
    checkNothingOutside();
    emptyFolder();
    return 0;
}
