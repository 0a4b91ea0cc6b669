// The main window of tavrin view: the camera's live preview, kept at the
// frame's aspect ratio with black borders, above a row of buttons and a
// status line. Built from the SDK's public interface alone, as an
// application would build it.
//
//   key      button     what it does
//   Space    Start/Stop streams into the preview, or stops
//   S        Snapshot   saves the latest frame to a file named by the time
//   R        Record     starts an AVI recording, or ends it
//   F, I, A  Format, Image, Analog: the SDK's settings dialogs
//   Ctrl+Q   -          quits, as the close box does
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "TavrinSdk.h"
#include "frame_meter.h"
#include "message_pump.h"
#include "program_window.h"
#include "still_formats.h"
#include "viewer_texts.h"

namespace tavrin::cli {

struct ViewerOptions {
    const StillFormat* stillFormat = nullptr;
    std::string outputFolder;  // where snapshots and recordings go
};

class ViewerWindow {
  public:
    explicit ViewerWindow(ViewerOptions options);
    ~ViewerWindow();
    ViewerWindow(const ViewerWindow&) = delete;
    ViewerWindow& operator=(const ViewerWindow&) = delete;

    // Makes the window with its buttons and status line; false when the
    // window itself could not be made (buttons that cannot be made are
    // left out: their keys still work).
    bool create();
    // The window that is to receive the session's error notifications.
    HWND handle() const { return window_; }

    // Streams the camera into the window and serves the user until the
    // window is closed or Ctrl+Q pressed; then stops the stream and closes
    // any recording. Returns the program's exit status.
    int run(TavrinCamera camera, const std::string& cameraName);

  private:
    enum class Action { ToggleStream, Snapshot, ToggleRecording, Format, Image, Analog };

    static LRESULT procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    static const ProgramWindowClass kWindowClass;
    LRESULT onMessage(UINT message, WPARAM wParam, LPARAM lParam);
    void onKey(WPARAM key, bool repeated);
    void perform(Action action);

    void createControls();
    // The button of an action, in the order of Action; null when it could
    // not be made.
    HWND buttonOf(Action action) const;
    void layout();
    RECT previewRect() const;
    void placePreview();

    void startStream();
    void stopStream();
    void snapshot();
    void startRecording();
    void stopRecording();
    void openDialog(Action action);

    void takeFrames();
    void readSettings();
    void refreshStatus();
    void say(const std::string& message);
    void sayLastError();
    void sayWhatOpeningQueued();
    std::string newFileName(const char* extension) const;

    ViewerOptions options_;
    const ViewerTexts& texts_;
    HWND window_ = nullptr;
    bool registered_ = false;
    std::vector<HWND> buttons_;
    HWND status_ = nullptr;
    HWND message_ = nullptr;

    TavrinCamera camera_ = 0;
    std::string cameraName_;
    bool quit_ = false;
    bool controlHeld_ = false;
    bool streaming_ = false;
    bool recording_ = false;
    std::string recordingFile_;
    Clock::time_point recordingSince_{};

    std::vector<uint8_t> frame_;
    int32_t frameWidth_ = 0;
    int32_t frameHeight_ = 0;
    int32_t colourMode_ = 0;
    int32_t userWaitTime_ = 0;  // the session's own, put back at the end
    FrameMeter meter_;
    int32_t exposure_ = 0;
    int32_t exposureMicroseconds_ = 0;
    int32_t gain_ = 0;
    int32_t autoIris_ = 0;
    Clock::time_point settingsReadAt_{};
    Clock::time_point statusShownAt_{};
    std::string statusText_;
    std::string titleText_;
    bool streamingShown_ = false;
    bool recordingShown_ = false;
};

}  // namespace tavrin::cli
