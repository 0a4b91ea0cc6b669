#include "viewer_window.h"

#include <time.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <thread>

#include "cli_command.h"
#include "command_options.h"

namespace tavrin::cli {

namespace {

constexpr char kClassName[] = "TavrinViewer";
constexpr DWORD kStyle = WS_OVERLAPPEDWINDOW | WS_VISIBLE | WS_CLIPCHILDREN;
// The SDK gives the preview window it makes inside an application's window
// this control id, which finds it again when the window is resized.
constexpr int kPreviewControlId = 6540;
constexpr int kFirstButtonId = 100;

// The bar below the preview: a row of buttons, then two lines of status.
constexpr int kMargin = 6;
constexpr int kButtonHeight = 26;
constexpr int kButtonGap = 4;
constexpr int kLineHeight = 18;
constexpr int kBarHeight = kMargin + kButtonHeight + kMargin + 2 * kLineHeight + kMargin;

// A recording runs until R ends it; this only bounds one left running.
constexpr uint32_t kLongestRecordingMs = 24u * 60u * 60u * 1000u;
constexpr auto kStatusPeriod = std::chrono::milliseconds(250);
// Reading the exposure back costs the camera a while: only the automatic
// iris changes it behind the viewer's back, so only then is it read again.
constexpr auto kAutoIrisReadPeriod = std::chrono::seconds(3);
// The rest between two looks at the queue and the camera: well below a
// frame period, so that every frame is taken.
constexpr auto kLoopRest = std::chrono::milliseconds(2);

constexpr bool isKeyRepeat(LPARAM lParam) {
    return (lParam & (LPARAM{1} << 30)) != 0;
}

// Ctrl+Q as a typed character.
constexpr WPARAM kControlQ = 0x11;

template <typename... Args>
std::string format(const char* pattern, Args... args) {
    char text[512];
    std::snprintf(text, sizeof text, pattern, args...);
    return text;
}

}  // namespace

ViewerWindow::ViewerWindow(ViewerOptions options)
    : options_(std::move(options)), texts_(viewerTexts()) {}

const ProgramWindowClass ViewerWindow::kWindowClass{kClassName, procedure, kStyle};

ViewerWindow::~ViewerWindow() {
    destroyProgramWindow(kWindowClass, window_, registered_);
}

bool ViewerWindow::create() {
    // The frame at its own size, so that the preview starts unscaled.
    window_ =
        createProgramWindow(kWindowClass, "tavrin view", 656, 494 + kBarHeight, this, registered_);
    if (window_ == nullptr) {
        return false;
    }
    createControls();
    layout();
    return true;
}

void ViewerWindow::createControls() {
    // In the order of Action: a button's id less kFirstButtonId is its action.
    const char* labels[] = {texts_.start,  texts_.snapshot, texts_.record,
                            texts_.format, texts_.image,    texts_.analog};
    int id = kFirstButtonId;
    for (const char* label : labels) {
        HWND button =
            CreateWindowExA(0, "BUTTON", label, WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 0, 0, 0,
                            window_, reinterpret_cast<HMENU>(intptr_t{id++}), nullptr, nullptr);
        buttons_.push_back(button);
    }
    for (HWND* line : {&status_, &message_}) {
        *line = CreateWindowExA(0, "STATIC", "", WS_CHILD | WS_VISIBLE | SS_LEFT, 0, 0, 0, 0,
                                window_, nullptr, nullptr, nullptr);
    }
}

LRESULT ViewerWindow::procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    auto* viewer = createdWith<ViewerWindow>(window, message, lParam);
    if (message == WM_CREATE) {
        return 0;
    }
    if (viewer == nullptr || viewer->window_ != window) {
        return DefWindowProcA(window, message, wParam, lParam);
    }
    return viewer->onMessage(message, wParam, lParam);
}

LRESULT ViewerWindow::onMessage(UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_SIZE:
            layout();
            return 0;
        case WM_CLOSE:
            // The session is stopped and the window destroyed once the loop ends.
            quit_ = true;
            return 0;
        case WM_KEYDOWN:
            if (wParam == VK_CONTROL) {
                controlHeld_ = true;
            } else {
                onKey(wParam, isKeyRepeat(lParam));
            }
            return 0;
        case WM_KEYUP:
            controlHeld_ = wParam == VK_CONTROL ? false : controlHeld_;
            return 0;
        case WM_KILLFOCUS:
            controlHeld_ = false;
            return 0;
        case WM_CHAR:
            quit_ = quit_ || wParam == kControlQ;
            return 0;
        case WM_COMMAND: {
            const int index = LOWORD(wParam) - kFirstButtonId;
            if (HIWORD(wParam) == BN_CLICKED && index >= 0 &&
                index < static_cast<int>(buttons_.size())) {
                perform(static_cast<Action>(index));
                // The keys go on working after a click.
                SetFocus(window_);
            }
            return 0;
        }
        case TAVRIN_MSG_ERROR:
            // Streaming posts code 0 for every frame: only real codes are news.
            if (lParam != 0) {
                const auto code = static_cast<int32_t>(lParam);
                say(format(texts_.error, code, errorInWords(code)));
            }
            return 0;
        default:
            return DefWindowProcA(window_, message, wParam, lParam);
    }
}

void ViewerWindow::onKey(WPARAM key, bool repeated) {
    if (key == 'Q' && controlHeld_) {
        quit_ = true;
        return;
    }
    if (repeated || controlHeld_) {
        return;
    }
    switch (key) {
        case VK_SPACE:
            perform(Action::ToggleStream);
            return;
        case 'S':
            perform(Action::Snapshot);
            return;
        case 'R':
            perform(Action::ToggleRecording);
            return;
        case 'F':
            perform(Action::Format);
            return;
        case 'I':
            perform(Action::Image);
            return;
        case 'A':
            perform(Action::Analog);
            return;
        default:
            return;
    }
}

void ViewerWindow::perform(Action action) {
    if (camera_ == 0) {
        return;
    }
    switch (action) {
        case Action::ToggleStream:
            streaming_ ? stopStream() : startStream();
            break;
        case Action::Snapshot:
            snapshot();
            break;
        case Action::ToggleRecording:
            recording_ ? stopRecording() : startRecording();
            break;
        case Action::Format:
        case Action::Image:
        case Action::Analog:
            openDialog(action);
            break;
    }
    refreshStatus();
}

// ---- Layout ---------------------------------------------------------------

HWND ViewerWindow::buttonOf(Action action) const {
    const auto index = static_cast<size_t>(action);
    return index < buttons_.size() ? buttons_[index] : nullptr;
}

RECT ViewerWindow::previewRect() const {
    RECT client{};
    GetClientRect(window_, &client);
    const int areaWidth = client.right;
    const int areaHeight = client.bottom - kBarHeight;
    if (areaWidth <= 0 || areaHeight <= 0 || frameWidth_ <= 0 || frameHeight_ <= 0) {
        return RECT{0, 0, 0, 0};
    }
    // The largest rectangle of the frame's shape that fits, centred.
    int width = areaWidth;
    int height = static_cast<int>(int64_t{areaWidth} * frameHeight_ / frameWidth_);
    if (height > areaHeight) {
        height = areaHeight;
        width = static_cast<int>(int64_t{areaHeight} * frameWidth_ / frameHeight_);
    }
    const int left = (areaWidth - width) / 2;
    const int top = (areaHeight - height) / 2;
    return RECT{left, top, left + width, top + height};
}

void ViewerWindow::layout() {
    RECT client{};
    GetClientRect(window_, &client);
    const int barTop = client.bottom - kBarHeight;
    const int count = static_cast<int>(buttons_.size());
    const int buttonWidth =
        count > 0 ? (client.right - 2 * kMargin - (count - 1) * kButtonGap) / count : 0;
    for (int i = 0; i < count; ++i) {
        if (buttons_[i] != nullptr) {
            MoveWindow(buttons_[i], kMargin + i * (buttonWidth + kButtonGap), barTop + kMargin,
                       buttonWidth, kButtonHeight, TRUE);
        }
    }
    const int linesTop = barTop + kMargin + kButtonHeight + kMargin;
    const int lineWidth = client.right - 2 * kMargin;
    if (status_ != nullptr) {
        MoveWindow(status_, kMargin, linesTop, lineWidth, kLineHeight, TRUE);
    }
    if (message_ != nullptr) {
        MoveWindow(message_, kMargin, linesTop + kLineHeight, lineWidth, kLineHeight, TRUE);
    }
    placePreview();
}

void ViewerWindow::placePreview() {
    const RECT place = previewRect();
    if (camera_ != 0) {
        Tavrin_SetPreviewWindow(camera_, window_, place.left, place.top, place.right - place.left,
                                place.bottom - place.top);
    }
    // A preview that runs already is moved; the next one is made there.
    if (HWND preview = GetDlgItem(window_, kPreviewControlId)) {
        MoveWindow(preview, place.left, place.top, place.right - place.left,
                   place.bottom - place.top, TRUE);
    }
}

// ---- Camera -----------------------------------------------------------------

int ViewerWindow::run(TavrinCamera camera, const std::string& cameraName) {
    camera_ = camera;
    cameraName_ = cameraName;
    sayWhatOpeningQueued();
    // The viewer shows every frame the camera makes: it streams with a wait
    // time of 0, and the user's own stays in force around the format dialog
    // (which shows and keeps it) and is put back at the end.
    userWaitTime_ = Tavrin_GetWaitTime(camera_);
    Tavrin_SetWaitTime(camera_, 0);
    readSettings();
    layout();
    startStream();
    while (!quit_) {
        MSG msg;
        while (!quit_ && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // The keys are the window's wherever the focus is (the SDK
            // focuses its preview window when it makes one): they work as
            // accelerators.
            if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP || msg.message == WM_CHAR) {
                msg.hwnd = window_;
            }
            TranslateMessage(&msg);
            DispatchMessageA(&msg);
        }
        takeFrames();
        if (Clock::now() - statusShownAt_ >= kStatusPeriod) {
            refreshStatus();
        }
        std::this_thread::sleep_for(kLoopRest);
    }
    if (recording_) {
        stopRecording();
    }
    // Stops the stream, finishes any recording and closes the preview.
    Tavrin_Close(camera_);
    streaming_ = false;
    Tavrin_SetWaitTime(camera_, userWaitTime_);
    return kExitOk;
}

void ViewerWindow::startStream() {
    readSettings();
    placePreview();
    meter_.reset();
    if (!Tavrin_Preview(camera_)) {
        sayLastError();
        return;
    }
    streaming_ = true;
}

void ViewerWindow::stopStream() {
    if (recording_) {
        stopRecording();
    }
    // Closing, not only stopping, takes the preview window away, so that
    // the next start makes a single new one.
    Tavrin_Close(camera_);
    streaming_ = false;
}

void ViewerWindow::snapshot() {
    // While stopped, a single frame is taken for the picture.
    if (!streaming_ && !Tavrin_SnapShot(camera_, nullptr, 0, 1)) {
        sayLastError();
        return;
    }
    const std::string name = newFileName(options_.stillFormat->extension);
    if (!Tavrin_SaveImage(camera_, name.c_str(), options_.stillFormat->fileType)) {
        say(format(texts_.notSaved, name.c_str()));
        return;
    }
    say(format(texts_.saved, name.c_str()));
}

void ViewerWindow::startRecording() {
    const std::string name = newFileName(".avi");
    placePreview();
    // A stream that runs already keeps its preview window; otherwise the
    // recording starts one with a window.
    if (!Tavrin_Record(camera_, name.c_str(), kLongestRecordingMs, streaming_ ? 0 : 1)) {
        say(format(texts_.notRecorded, name.c_str()));
        return;
    }
    if (!streaming_) {
        meter_.reset();
        streaming_ = true;
    }
    recording_ = true;
    recordingFile_ = name;
    recordingSince_ = Clock::now();
    say(format(texts_.recordingTo, name.c_str()));
}

void ViewerWindow::stopRecording() {
    // Stopping the stream is what ends a recording early and finishes its
    // file; the preview then starts again.
    Tavrin_Close(camera_);
    recording_ = false;
    say(format(texts_.recorded, recordingFile_.c_str()));
    if (streaming_ && !quit_) {
        streaming_ = false;
        startStream();
    }
}

void ViewerWindow::openDialog(Action action) {
    if (action == Action::Format && recording_) {
        say(texts_.formatWhileRecording);
        return;
    }
    // Modal: the dialog's loop serves this window meanwhile, and the SDK
    // stops and restarts the stream around the format dialog itself.
    switch (action) {
        case Action::Format:
            // OK makes the session take the dialog's wait time, the user's
            // new one; Cancel leaves the one put back here.
            Tavrin_SetWaitTime(camera_, userWaitTime_);
            Tavrin_SetCameraDlg(camera_, window_);
            userWaitTime_ = Tavrin_GetWaitTime(camera_);
            Tavrin_SetWaitTime(camera_, 0);
            break;
        case Action::Image:
            Tavrin_SetImageDlg(camera_, window_);
            break;
        default:
            Tavrin_SetAnalogDlg(camera_, window_);
            break;
    }
    SetFocus(window_);
    readSettings();
    layout();
    meter_.reset();
}

// ---- Frames and status --------------------------------------------------

void ViewerWindow::takeFrames() {
    if (!streaming_ || frame_.empty()) {
        return;
    }
    if (Tavrin_GetImage(camera_, frame_.data(), static_cast<int32_t>(frame_.size()), 1) != 1) {
        return;
    }
    // Only the 8-bit raw frame carries the camera's samples unchanged.
    const uint32_t stamp =
        colourMode_ == 8 ? frameStamp(frame_.data(), rowStride(frameWidth_, 8), frameHeight_) : 0;
    meter_.add(Clock::now(), stamp);
}

void ViewerWindow::readSettings() {
    colourMode_ = Tavrin_GetColorMode(camera_);
    frameWidth_ = Tavrin_Width(camera_);
    frameHeight_ = Tavrin_Height(camera_);
    frame_.resize(static_cast<size_t>(std::max(frameBytes(camera_, colourMode_), 0)));
    gain_ = Tavrin_GetGlobalGain(camera_, nullptr);
    autoIris_ = Tavrin_GetAutoIris(camera_, nullptr);
    exposure_ = Tavrin_GetExposureTime(camera_, nullptr);
    exposureMicroseconds_ = Tavrin_GetRealExposureTime(camera_, nullptr);
    settingsReadAt_ = Clock::now();
}

void ViewerWindow::refreshStatus() {
    const Clock::time_point now = Clock::now();
    statusShownAt_ = now;
    if (autoIris_ != 0 && now - settingsReadAt_ >= kAutoIrisReadPeriod) {
        readSettings();
    }
    std::string status;
    std::string title = cameraName_ + " - tavrin view";
    if (streaming_) {
        const double rate = meter_.rate(now);
        status = format("%.1f %s", rate, texts_.framesPerSecond);
        title += format(" - %.1f fps", rate);
        unsigned long received = 0;
        unsigned long produced = 0;
        if (meter_.counted(received, produced)) {
            status += "  |  " + format(texts_.framesOf, received, produced);
        }
    } else {
        status = texts_.stopped;
    }
    const bool raw = colourMode_ == 8 || colourMode_ == 16;
    status += "  |  " + format(raw ? texts_.gray : texts_.colourMode, colourMode_);
    status += "  |  " + format(texts_.exposure, exposure_, exposureMicroseconds_ / 1000.0);
    status += "  |  " + format(texts_.gain, gain_);
    if (recording_) {
        const auto seconds = static_cast<int>(
            std::chrono::duration_cast<std::chrono::seconds>(now - recordingSince_).count());
        status += "  |  " + format(texts_.recording, seconds / 60, seconds % 60);
        title += format(" - REC %d:%02d", seconds / 60, seconds % 60);
    }
    if (status != statusText_) {
        statusText_ = status;
        if (status_ != nullptr) {
            SetWindowTextA(status_, status.c_str());
        }
    }
    if (title != titleText_) {
        titleText_ = title;
        SetWindowTextA(window_, title.c_str());
    }
    // The two buttons that toggle say what they will do next.
    if (HWND button = buttonOf(Action::ToggleStream); streaming_ != streamingShown_ && button) {
        SetWindowTextA(button, streaming_ ? texts_.stop : texts_.start);
    }
    if (HWND button = buttonOf(Action::ToggleRecording); recording_ != recordingShown_ && button) {
        SetWindowTextA(button, recording_ ? texts_.stopRecording : texts_.record);
    }
    streamingShown_ = streaming_;
    recordingShown_ = recording_;
}

void ViewerWindow::say(const std::string& message) {
    if (message_ != nullptr) {
        SetWindowTextA(message_, message.c_str());
    }
    // Also on the terminal the viewer was started from: the files it saved
    // and what went wrong stay readable there after it has ended.
    std::printf("%s\n", message.c_str());
    std::fflush(stdout);
}

void ViewerWindow::sayWhatOpeningQueued() {
    // The session reports each code twice, in its queue and as a message
    // to this window; the queue is read here, the messages dropped.
    MSG pending;
    while (PeekMessageA(&pending, nullptr, TAVRIN_MSG_ERROR, TAVRIN_MSG_ERROR, PM_REMOVE)) {
    }
    // Settings missing (a first run) or no longer holding the format is 12,
    // and the session goes on with the defaults: news, not a failure.
    bool defaults = false;
    int32_t other = 0;
    for (int32_t code; (code = Tavrin_GetLastError(camera_)) != 0;) {
        if (code == TAVRIN_ERR_SETTINGS) {
            defaults = true;
        } else if (other == 0) {
            other = code;  // the newest comes first
        }
    }
    if (other != 0) {
        say(format(texts_.error, other, errorInWords(other)));
    } else if (defaults) {
        say(texts_.defaultSettings);
    }
}

void ViewerWindow::sayLastError() {
    // Streaming queues code 0 for every frame: the newest real code counts.
    constexpr int kQueueLength = 20;
    for (int i = 0; i < kQueueLength; ++i) {
        if (const int32_t code = Tavrin_GetLastError(camera_); code != 0) {
            say(format(texts_.error, code, errorInWords(code)));
            return;
        }
    }
}

std::string ViewerWindow::newFileName(const char* extension) const {
    const time_t now = time(nullptr);
    tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    strftime(stamp, sizeof stamp, "%Y-%m-%d_%H-%M-%S", &local);
    const std::filesystem::path folder = std::filesystem::absolute(options_.outputFolder);
    std::filesystem::path name = folder / (std::string("tavrin_") + stamp + extension);
    // Two in one second get numbers.
    for (int n = 2; std::filesystem::exists(name); ++n) {
        name = folder / (std::string("tavrin_") + stamp + "_" + std::to_string(n) + extension);
    }
    return name.string();
}

}  // namespace tavrin::cli
