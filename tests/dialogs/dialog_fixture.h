// Drives the settings dialogs through the automation hook against a fake
// host that owns a device object on a simulated camera, in an isolated
// environment with the language chosen by the test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "TavrinPlatform.h"
#include "device/camera_device_730qv.h"
#include "dialogs/dialog_host.h"
#include "platform/windows/window_manager.h"
#include "session/camera_controls.h"
#include "sim/simulated_camera.h"
#include "support/isolated_environment.h"

namespace tavrin::testing {

// Its parameters start at 0, as a session's do before its settings are
// loaded; each test sets the values that it relies on.
class FakeHost : public dialogs::DialogHost {
  public:
    explicit FakeHost(device::CameraDevice730QV* device) : device_(device) {}
    bool hasDevice() const override { return device_ != nullptr; }
    settings::CameraParameters& parameters() override { return parameters_; }
    // The same stores and sends as the session's own camera controls.
    void adjustGlobalGain(int32_t value) override { controls().adjustGlobalGain(value); }
    void adjustExposure(int32_t value) override { controls().adjustExposure(value); }
    void setMirrorV(int32_t flag) override { controls().setMirrorV(flag); }
    void setMirrorH(int32_t flag) override { controls().setMirrorH(flag); }
    void sendMirrorH(int32_t flag) override { controls().sendMirrorH(flag); }
    void sendSensorSettings() override { controls().sendSensorSettings(); }
    int32_t colourModeIndex() const override { return colourIndex; }
    int32_t acquisitionState() const override { return state; }
    int stopPreview() override { return record("stop", dialogs::kStateStopped); }
    int startPreview() override { return record("start", dialogs::kStateStreaming); }
    int capture() override { return record("capture", dialogs::kStateCapture); }
    void reloadFormatSettings() override { calls.push_back("reload"); }
    int push(int32_t code) override {
        codes.push_back(code);
        return 1;
    }

    int32_t colourIndex = 2;
    int32_t state = dialogs::kStateStopped;
    std::vector<std::string> calls;
    std::vector<int32_t> codes;

  private:
    session::CameraControls controls() { return session::CameraControls(parameters_, device_); }
    int record(const char* call, int32_t newState) {
        calls.push_back(call);
        state = newState;
        return 1;
    }
    device::CameraDevice730QV* device_;
    settings::CameraParameters parameters_;
};

// Runs step once, at the first idle moment of the next modal dialog. The
// step acts as a person would and must close the dialog; one that leaves
// it open fails the test and the dialog is ended with -2.
class DialogScript {
  public:
    using Step = std::function<void(HWND dialog)>;
    explicit DialogScript(Step step) : step_(std::move(step)) {
        SetDialogAutomationHook(&DialogScript::hook, this);
    }
    ~DialogScript() { SetDialogAutomationHook(nullptr, nullptr); }
    DialogScript(const DialogScript&) = delete;
    DialogScript& operator=(const DialogScript&) = delete;
    bool ran() const { return ran_; }

  private:
    static BOOL hook(HWND dialog, UINT event, void* context) {
        auto* self = static_cast<DialogScript*>(context);
        if (event != DIALOG_AUTOMATION_IDLE || self->ran_) {
            return FALSE;
        }
        self->ran_ = true;
        self->step_(dialog);
        if (IsWindowVisible(dialog)) {
            ADD_FAILURE() << "the script left the dialog open";
            EndDialog(dialog, -2);
        }
        return FALSE;
    }
    Step step_;
    bool ran_ = false;
};

inline std::string itemText(HWND dialog, int id) {
    char text[256];
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

inline std::string windowCaption(HWND window) {
    char text[256];
    GetWindowTextA(window, text, sizeof text);
    return text;
}

inline std::vector<std::string> comboLines(HWND dialog, int id) {
    std::vector<std::string> lines;
    const auto count = SendDlgItemMessageA(dialog, id, CB_GETCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[256];
        SendDlgItemMessageA(dialog, id, CB_GETLBTEXT, static_cast<WPARAM>(i),
                            reinterpret_cast<LPARAM>(text));
        lines.emplace_back(text);
    }
    return lines;
}

inline std::vector<std::string> tabTexts(HWND tabs) {
    std::vector<std::string> texts;
    const auto count = SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0);
    for (LRESULT i = 0; i < count; ++i) {
        char text[64] = {};
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        SendMessageA(tabs, TCM_GETITEMA, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
        texts.emplace_back(text);
    }
    return texts;
}

inline bool enabled(HWND dialog, int id) {
    return IsWindowEnabled(GetDlgItem(dialog, id)) != FALSE;
}

inline int trackbarPosition(HWND dialog, int id) {
    return static_cast<int>(SendDlgItemMessageA(dialog, id, TBM_GETPOS, 0, 0));
}

// The pages of a sheet: the dialogs inside its tab control, in tab order.
inline std::vector<HWND> pagesOf(HWND sheet) {
    return platform::childWindows(GetDlgItem(sheet, 1001));
}

// Sets the locale for one test.
class ScopedLanguage {
  public:
    explicit ScopedLanguage(const char* locale) {
        if (const char* old = std::getenv("LC_ALL")) {
            saved_ = old;
        }
        setenv("LC_ALL", locale, 1);
    }
    ~ScopedLanguage() {
        if (saved_) {
            setenv("LC_ALL", saved_->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }

  private:
    std::optional<std::string> saved_;
};

class DialogTest : public ::testing::Test {
  protected:
    static sim::SimulatedCamera::Options stillCamera() {
        sim::SimulatedCamera::Options options;
        options.scene = sim::Scene::Kind::Still;
        options.timing = sim::SimulatedCamera::Timing::instant();
        options.pacing = sim::SimulatedCamera::Pacing::Immediate;
        return options;
    }

    IsolatedEnvironment environment_;
    sim::AttachedCamera camera_{2, stillCamera()};
    device::CameraDevice730QV device_;
    FakeHost host_{&device_};
};

}  // namespace tavrin::testing
