// The analog gain dialog driven as a person would: the camera's sensor
// words and the session's values are checked afterwards.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "dialog_fixture.h"
#include "dialogs/settings_dialogs.h"

namespace tavrin::testing {
namespace {

// The page inside the sheet.
HWND analogPage(HWND sheet) {
    // Returns the sheet's first page, or null if pagesOf finds none.
    const auto pages = pagesOf(sheet);
    return pages.empty() ? nullptr : pages.front();
}

// Each test runs once per locale in the list below. The ScopedLanguage field keeps that language
// set for the whole test.
class AnalogDialogTest : public DialogTest, public ::testing::WithParamInterface<const char*> {
  protected:
    ScopedLanguage language_{GetParam()};
};

// The readout text is the same in both locales. A larger exposure value shows a shorter time: 3
// gives 6.79 ms and 524 gives 0.01 ms.
TEST_P(AnalogDialogTest, ReadoutShowsTheExposureInMilliseconds) {
    const struct {
        int32_t exposure;
        const char* text;
    } cases[] = {{3, "=6.79ms"}, {2, "=6.80ms"}, {524, "=0.01ms"}};
    for (const auto& c : cases) {
        host_.parameters().exposure = c.exposure;
        DialogScript script([&](HWND sheet) {
            EXPECT_EQ(itemText(analogPage(sheet), 1049), c.text) << c.exposure;
            DialogInputClick(GetDlgItem(sheet, IDOK));
        });
        // The script presses OK, and the run returns 1.
        EXPECT_EQ(dialogs::runAnalogDialog(host_, nullptr), 1);
    }
}

TEST_P(AnalogDialogTest, PageShowsTheSettingsAndLocksTheColourGains) {
    auto& p = host_.parameters();
    p.globalGain = 300;
    p.colorGainR = 250;
    p.exposure = 200;
    p.mirrorV = 1;
    p.autoIris = 1;
    DialogScript script([&](HWND sheet) {
        // The tab reads "Analog Gain" in both locales.
        EXPECT_EQ(tabTexts(GetDlgItem(sheet, 1001)), std::vector<std::string>{"Analog Gain"});
        const HWND page = analogPage(sheet);
        ASSERT_TRUE(IsWindowVisible(page));
        EXPECT_EQ(itemText(page, 1015), "300");
        EXPECT_EQ(trackbarPosition(page, 1014), 300);
        EXPECT_EQ(itemText(page, 1027), "200");
        EXPECT_EQ(itemText(page, 1021), "250");
        EXPECT_EQ(trackbarPosition(page, 1020), 0);  // the row's range is 0 to 0
        // mirrorV = 1 checks box 1028, and mirrorH = 0 leaves 1030 clear. autoIris = 1 checks 1037
        // and leaves 1036 clear.
        EXPECT_EQ(IsDlgButtonChecked(page, 1028), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(page, 1030), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(page, 1037), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(page, 1036), BST_UNCHECKED);
        // Every colour gain row (its edit, its slider and the rest) is disabled.
        for (int id : {1018, 1019, 1039, 1020, 1021, 1040, 1022, 1023, 1041, 1024, 1025, 1042}) {
            EXPECT_FALSE(enabled(page, id)) << id;
        }
        // DialogInputType and DialogInputSlide return false when the disabled control refuses
        // them, so colorGainR keeps 250.
        EXPECT_FALSE(DialogInputType(GetDlgItem(page, 1021), "5"));
        EXPECT_FALSE(DialogInputSlide(GetDlgItem(page, 1020), 0));
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runAnalogDialog(host_, nullptr);
    EXPECT_EQ(p.colorGainR, 250);
}

// Changes reach the camera at once, not only on OK. The gain edit moves trackbar 1014; exposure
// slider 1026 updates edit 1027 and readout 1049. The up arrow in 1027 goes through its up-down
// control and adds 1, from 400 to 401.
TEST_P(AnalogDialogTest, EditsAndSlidersReachTheCameraAndOkKeepsThem) {
    DialogScript script([&](HWND sheet) {
        const HWND page = analogPage(sheet);
        EXPECT_TRUE(DialogInputType(GetDlgItem(page, 1015), "512"));
        EXPECT_EQ(trackbarPosition(page, 1014), 512);
        EXPECT_EQ(camera_->globalGain(), 512);
        EXPECT_TRUE(DialogInputSlide(GetDlgItem(page, 1026), 400));
        EXPECT_EQ(itemText(page, 1027), "400");
        EXPECT_EQ(itemText(page, 1049), "=1.62ms");
        EXPECT_EQ(camera_->exposure(), 400);
        EXPECT_TRUE(DialogInputKey(GetDlgItem(page, 1027), VK_UP));  // the up-down follows
        EXPECT_EQ(camera_->exposure(), 401);
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    EXPECT_EQ(dialogs::runAnalogDialog(host_, nullptr), 1);
    EXPECT_EQ(host_.parameters().globalGain, 512);
    EXPECT_EQ(host_.parameters().exposure, 401);
    EXPECT_EQ(camera_->exposure(), 401);
}

// The gain edit takes digits only, so "x" is refused and "300" stays. The backspace leaves text
// that is not a number, which is read as gain 0 by both the session and the camera.
TEST_P(AnalogDialogTest, TextThatIsNotANumberGivesZeroAndTheDigitsOnlyEditRefusesLetters) {
    host_.parameters().globalGain = 300;
    DialogScript script([&](HWND sheet) {
        const HWND edit = GetDlgItem(analogPage(sheet), 1015);
        EXPECT_FALSE(DialogInputType(edit, "x"));
        EXPECT_EQ(itemText(analogPage(sheet), 1015), "300");
        EXPECT_TRUE(DialogInputType(edit, "\b"));
        EXPECT_EQ(host_.parameters().globalGain, 0);
        EXPECT_EQ(camera_->globalGain(), 0);
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runAnalogDialog(host_, nullptr);
    EXPECT_EQ(host_.parameters().globalGain, 0);
}

// Sheet button 3 sets gain 100 and exposure 3 and clears colorGainB. It leaves mirrorH at 1 and
// autoIris at 2, as boxes 1030 and 1036 still show.
TEST_P(AnalogDialogTest, DefaultSetsGainAndExposureAndLeavesMirrorsAndIris) {
    auto& p = host_.parameters();
    p.globalGain = 700;
    p.exposure = 100;
    p.colorGainB = 40;
    p.mirrorH = 1;
    p.autoIris = 2;
    DialogScript script([&](HWND sheet) {
        const HWND page = analogPage(sheet);
        EXPECT_TRUE(DialogInputClick(GetDlgItem(sheet, 3)));
        EXPECT_EQ(itemText(page, 1015), "100");
        EXPECT_EQ(trackbarPosition(page, 1014), 100);
        EXPECT_EQ(itemText(page, 1027), "3");
        EXPECT_EQ(itemText(page, 1049), "=6.79ms");
        EXPECT_EQ(IsDlgButtonChecked(page, 1030), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(page, 1036), BST_CHECKED);
        EXPECT_EQ(camera_->globalGain(), 100);
        EXPECT_EQ(camera_->exposure(), 3);
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runAnalogDialog(host_, nullptr);
    EXPECT_EQ(p.globalGain, 100);
    EXPECT_EQ(p.exposure, 3);
    EXPECT_EQ(p.colorGainB, 0);
    EXPECT_EQ(p.mirrorH, 1);
    EXPECT_EQ(p.autoIris, 2);
}

// From bayerMode 1, the horizontal box gives 3, toggling it back gives 1, and the vertical box
// then gives 0. These numbers fit an exclusive-or with 2 for the horizontal box and 1 for the
// vertical box.
TEST_P(AnalogDialogTest, MirrorsSwapTheBayerPhaseOncePerToggle) {
    auto& p = host_.parameters();
    p.bayerMode = 1;
    DialogScript script([&](HWND sheet) {
        const HWND page = analogPage(sheet);
        DialogInputClick(GetDlgItem(page, 1030));
        EXPECT_EQ(p.mirrorH, 1);
        EXPECT_EQ(p.bayerMode, 3);
        DialogInputClick(GetDlgItem(page, 1030));
        EXPECT_EQ(p.mirrorH, 0);
        EXPECT_EQ(p.bayerMode, 1);
        DialogInputClick(GetDlgItem(page, 1028));
        EXPECT_EQ(p.mirrorV, 1);
        EXPECT_EQ(p.bayerMode, 0);
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runAnalogDialog(host_, nullptr);
    EXPECT_EQ(p.bayerMode, 0);
    EXPECT_EQ(p.mirrorV, 1);
}

// Box 1036 means autoIris 2 and box 1037 means 1; checking one clears the other. Clicking the
// checked 1037 again clears it and gives 0.
TEST_P(AnalogDialogTest, IrisBoxesExcludeEachOther) {
    auto& p = host_.parameters();
    p.autoIris = 1;
    DialogScript script([&](HWND sheet) {
        const HWND page = analogPage(sheet);
        DialogInputClick(GetDlgItem(page, 1036));
        EXPECT_EQ(IsDlgButtonChecked(page, 1037), BST_UNCHECKED);
        EXPECT_EQ(p.autoIris, 2);
        DialogInputClick(GetDlgItem(page, 1037));
        EXPECT_EQ(IsDlgButtonChecked(page, 1036), BST_UNCHECKED);
        EXPECT_EQ(p.autoIris, 1);
        DialogInputClick(GetDlgItem(page, 1037));
        EXPECT_EQ(p.autoIris, 0);
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runAnalogDialog(host_, nullptr);
    EXPECT_EQ(p.autoIris, 0);
}

// device_ first puts the starting gain and exposure on the camera. Cancel and the close box each
// restore the camera, the session values, the mirror, the iris and the bayer mode, and the run
// still returns 1. The second pass starts from the restored state.
TEST_P(AnalogDialogTest, CancelPutsBackTheCameraTheMirrorsAndTheBayerMode) {
    auto& p = host_.parameters();
    p.globalGain = 200;
    p.exposure = 50;
    p.bayerMode = 1;
    ASSERT_EQ(device_.SetGlobalGain(200), 1);
    ASSERT_EQ(device_.SetExposure(50), 1);
    for (bool closeBox : {false, true}) {
        DialogScript script([&](HWND sheet) {
            const HWND page = analogPage(sheet);
            DialogInputSlide(GetDlgItem(page, 1026), 300);
            DialogInputType(GetDlgItem(page, 1015), "900");
            DialogInputClick(GetDlgItem(page, 1030));
            DialogInputClick(GetDlgItem(page, 1036));
            EXPECT_EQ(camera_->exposure(), 300);
            EXPECT_EQ(p.bayerMode, 3);
            if (closeBox) {
                DialogInputClose(sheet);
            } else {
                DialogInputClick(GetDlgItem(sheet, IDCANCEL));
            }
        });
        EXPECT_EQ(dialogs::runAnalogDialog(host_, nullptr), 1);
        EXPECT_EQ(camera_->exposure(), 50);
        EXPECT_EQ(camera_->globalGain(), 200);
        EXPECT_EQ(p.exposure, 50);
        EXPECT_EQ(p.globalGain, 200);
        EXPECT_EQ(p.mirrorH, 0);
        EXPECT_EQ(p.autoIris, 0);
        EXPECT_EQ(p.bayerMode, 1);
    }
}

// The suffix of each test name is the locale's first two letters, "en" or "ja".
INSTANTIATE_TEST_SUITE_P(Languages, AnalogDialogTest,
                         ::testing::Values("en_US.UTF-8", "ja_JP.UTF-8"),
                         [](const auto& info) { return std::string(info.param).substr(0, 2); });

// irisSetGain runs on another thread, and its update reaches the open dialog as a sent message.
// Once the dialog has closed, irisSetExposure must return within 500 ms and change nothing.
TEST_F(DialogTest, IrisUpdatesReachTheOpenAnalogDialogAndNeverWaitForAClosedOne) {
    DialogScript script([&](HWND sheet) {
        std::thread pipeline([&] { dialogs::irisSetGain(host_, 321); });
        // The update arrives as a sent message, delivered while the dialog
        // reads its queue.
        MSG msg;
        // PeekMessageA delivers the pending sent messages to this thread's windows and leaves the
        // queue untouched.
        while (itemText(analogPage(sheet), 1015) != "321") {
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        pipeline.join();
        EXPECT_EQ(host_.parameters().globalGain, 321);
        EXPECT_EQ(camera_->globalGain(), 321);
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runAnalogDialog(host_, nullptr);
    EXPECT_EQ(host_.parameters().globalGain, 321);

    const auto start = std::chrono::steady_clock::now();
    std::thread pipeline([&] { dialogs::irisSetExposure(host_, 9); });
    pipeline.join();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(500));
    // No dialog is open, so the update is dropped and exposure stays unchanged.
    EXPECT_NE(host_.parameters().exposure, 9);
}

}  // namespace
}  // namespace tavrin::testing
