// Settings dialogs opened through the exports while the session streams:
// they show what the automatic controls change, and closing them while
// frames keep arriving neither hangs nor races.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "api/handle_table.h"
#include "platform/windows/window_manager.h"
#include "session/session_fixture.h"

namespace tavrin::testing {
namespace {

// The dialog's pages are found as the child windows of this tab control.
constexpr int kTabControl = 1001;
constexpr int kGainEdit = 1015;
constexpr int kRedGainEdit = 2052;

// Watches the first page of the open dialog on every idle moment and
// cancels the dialog once watch() says so, or after ten seconds.
struct Watcher {
    std::function<bool(HWND page)> watch;
    std::chrono::steady_clock::time_point deadline;
    // Set once watch() returns true; runWatched reports it after the dialog closes.
    bool seen = false;
};

// Returns TRUE to let the dialog keep running and FALSE once it has clicked Cancel; events other
// than DIALOG_AUTOMATION_IDLE pass through untouched.
BOOL watchThenCancel(HWND dialog, UINT event, void* context) {
    auto& watcher = *static_cast<Watcher*>(context);
    if (event != DIALOG_AUTOMATION_IDLE) {
        return TRUE;
    }
    // Before the tab control has created its pages the list is empty, and only the deadline is
    // checked.
    const std::vector<HWND> pages = platform::childWindows(GetDlgItem(dialog, kTabControl));
    if (!pages.empty() && watcher.watch(pages.front())) {
        watcher.seen = true;
    }
    // The deadline makes sure a dialog that never shows the expected value still closes, so the
    // call that opened it returns.
    if (watcher.seen || std::chrono::steady_clock::now() > watcher.deadline) {
        DialogInputClick(GetDlgItem(dialog, IDCANCEL));
        return FALSE;
    }
    // A short sleep keeps the idle hook from spinning at full speed.
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return TRUE;
}

class LiveDialogs : public SessionTest {
  protected:
    void SetUp() override {
        attachCamera(stillCamera(sim::SimulatedCamera::Pacing::Sensor));
        open();
        Tavrin_SetWaitTime(handle_, 0);
    }
    void TearDown() override {
        // Clearing the hook here as well means no later dialog calls into a Watcher that no longer
        // exists.
        SetDialogAutomationHook(nullptr, nullptr);
        SessionTest::TearDown();
    }
    // The watcher lives on this stack frame, so the hook must be removed before returning;
    // openDialog is expected to return 1 after the hook cancels the dialog.
    bool runWatched(const std::function<int32_t()>& openDialog, std::function<bool(HWND)> watch) {
        Watcher watcher{std::move(watch),
                        std::chrono::steady_clock::now() + std::chrono::seconds(10)};
        SetDialogAutomationHook(watchThenCancel, &watcher);
        EXPECT_EQ(openDialog(), 1);
        SetDialogAutomationHook(nullptr, nullptr);
        return watcher.seen;
    }
};

TEST_F(LiveDialogs, AnalogDialogFollowsTheAutomaticIris) {
    ASSERT_EQ(Tavrin_SetGlobalGain(handle_, 4), 1);  // dark frames: the iris raises the gain
    ASSERT_EQ(Tavrin_SetAutoIris(handle_, 2), 1);
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    // The gain edit must rise above the 4 set above while the dialog is open, which only the
    // automatic iris does.
    const bool followed =
        runWatched([&] { return Tavrin_SetAnalogDlg(handle_, nullptr); },
                   [](HWND page) { return GetDlgItemInt(page, kGainEdit, nullptr, TRUE) > 4; });
    EXPECT_TRUE(followed);
    EXPECT_EQ(Tavrin_StopPreview(handle_), 1);
}

TEST_F(LiveDialogs, ImageDialogFollowsTheAutomaticWhiteBalance) {
    ASSERT_EQ(Tavrin_SetBayerGainAuto(handle_, 1), 1);
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    // The watch compares the dialog's red gain with the session's live value, not with a fixed
    // number.
    auto* parameters = &api::lookupSession(handle_)->parameters();
    const bool followed =
        runWatched([&] { return Tavrin_SetImageDlg(handle_, nullptr); },
                   [&](HWND page) {
                       const auto shown =
                           static_cast<int32_t>(GetDlgItemInt(page, kRedGainEdit, nullptr, TRUE));
                       return shown != 100 && shown == parameters->bayerGainRed.load();
                   });
    EXPECT_TRUE(followed);
    EXPECT_EQ(Tavrin_Release(handle_), 1);  // while frames arrive
    handle_ = 0;
}

TEST_F(LiveDialogs, OneDialogOfAKindAtATime) {
    int32_t second = -1;
    // This runs inside the first dialog's idle hook, so the second open is attempted while the
    // first dialog is still showing; returning true then cancels the first.
    std::function<bool(HWND)> openAnother = [&](HWND) {
        second = Tavrin_SetAnalogDlg(handle_, nullptr);
        return true;
    };
    EXPECT_TRUE(runWatched([&] { return Tavrin_SetAnalogDlg(handle_, nullptr); }, openAnother));
    // The second dialog is refused with 0, and error code 1 is queued.
    EXPECT_EQ(second, 0);
    std::vector<int32_t> codes = takeErrors();
    EXPECT_NE(std::find(codes.begin(), codes.end(), 1), codes.end());
}

}  // namespace
}  // namespace tavrin::testing
