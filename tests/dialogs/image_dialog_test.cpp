// The image filter sheet driven as a person would.
#include <gtest/gtest.h>

#include <thread>

#include "dialog_fixture.h"
#include "dialogs/settings_dialogs.h"
#include "settings/settings_store.h"

namespace tavrin::testing {
namespace {

// Slider rows of the Image Filter page: trackbar, edit, up-down.
struct Row {
    int trackbar, edit, upDown;
};
// The brightness row, used alone by the tests that slide it.
constexpr Row kBrightness{2001, 2002, 2004};
// Nine rows in page order. The seventh and eighth rows have up-down ids ending in 3, not 4.
constexpr Row kImageRows[] = {kBrightness,        {2011, 2012, 2014}, {2021, 2022, 2024},
                              {2031, 2032, 2034}, {2041, 2042, 2044}, {2051, 2052, 2054},
                              {2061, 2062, 2063}, {2071, 2072, 2073}, {2081, 2082, 2084}};
// On the gray page, 2074 is clicked as that page's Once control, and it sets the gray count to 1.
constexpr int kOnce = 2074;
constexpr int kAllFrames = 1035;
// Radios in index order. For indices 1 to 3, the index equals the bayerMode the radio stands for,
// as the tests check through 1031, 1032 and 1033.
constexpr int kBayerRadios[] = {1029, 1031, 1032, 1033};

// Returns the trackbar's enabled state and, as a non-fatal check, expects the edit and up-down to
// match it, so that a row is enabled or disabled as a whole.
bool rowEnabled(HWND page, const Row& row) {
    const bool trackbar = enabled(page, row.trackbar);
    EXPECT_EQ(enabled(page, row.edit), trackbar);
    EXPECT_EQ(enabled(page, row.upDown), trackbar);
    return trackbar;
}

// The parameter is the locale. The expected tab texts stay in English in both languages.
class ImageDialogTest : public DialogTest, public ::testing::WithParamInterface<const char*> {
  protected:
    ScopedLanguage language_{GetParam()};
};

TEST_P(ImageDialogTest, MonochromeModesAddTheGrayPageAndGreyTheColourControls) {
    host_.colourIndex = 0;
    DialogScript script([&](HWND sheet) {
        const HWND tabs = GetDlgItem(sheet, 1001);
        EXPECT_EQ(tabTexts(tabs), (std::vector<std::string>{"Image Filter", "Gray Filter"}));
        const auto pages = pagesOf(sheet);
        ASSERT_EQ(pages.size(), 2u);
        const HWND image = pages[0];
        const HWND gray = pages[1];
        EXPECT_TRUE(IsWindowVisible(image));
        EXPECT_FALSE(IsWindowVisible(gray));
        // In monochrome only rows 0, 1, 4 and 8 stay enabled. The other rows, Once, All Frames and
        // the Bayer radios are greyed.
        const bool expected[] = {true, true, false, false, true, false, false, false, true};
        for (size_t i = 0; i < std::size(kImageRows); ++i) {
            EXPECT_EQ(rowEnabled(image, kImageRows[i]), expected[i]) << "row " << i;
        }
        for (int id : {kOnce, kAllFrames, 1029, 1031, 1032, 1033}) {
            EXPECT_FALSE(enabled(image, id)) << id;
        }
        // The gray page can only be reached through its tab.
        EXPECT_FALSE(DialogInputClick(GetDlgItem(gray, 1048)));
        EXPECT_TRUE(DialogInputPick(tabs, 1));
        EXPECT_FALSE(IsWindowVisible(image));
        EXPECT_TRUE(IsWindowVisible(gray));
        // The click on 1048 takes effect at once: grayMode is 2 before OK, and OK keeps it.
        EXPECT_TRUE(DialogInputClick(GetDlgItem(gray, 1048)));
        EXPECT_EQ(host_.parameters().grayMode, 2);
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    EXPECT_EQ(dialogs::runImageDialog(host_, nullptr), 1);
    EXPECT_EQ(host_.parameters().grayMode, 2);
}

// Mode 3 has no gray page. bayerMode 2 shows as radio 1032 checked, and All Frames starts
// unchecked.
TEST_P(ImageDialogTest, ColourModesHaveOnePageWithEverythingEnabled) {
    host_.colourIndex = 3;
    host_.parameters().bayerMode = 2;
    DialogScript script([&](HWND sheet) {
        EXPECT_EQ(tabTexts(GetDlgItem(sheet, 1001)), std::vector<std::string>{"Image Filter"});
        const auto pages = pagesOf(sheet);
        ASSERT_EQ(pages.size(), 1u);
        for (const Row& row : kImageRows) {
            EXPECT_TRUE(rowEnabled(pages[0], row));
        }
        for (int id : {kOnce, kAllFrames, 1029, 1031, 1032, 1033}) {
            EXPECT_TRUE(enabled(pages[0], id)) << id;
        }
        EXPECT_EQ(IsDlgButtonChecked(pages[0], 1032), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(pages[0], kAllFrames), BST_UNCHECKED);
        DialogInputClick(GetDlgItem(sheet, IDCANCEL));
    });
    dialogs::runImageDialog(host_, nullptr);
}

// Index 7 lies beyond the six colour modes, and no row or Once button is enabled for it.
TEST_P(ImageDialogTest, UnknownColourModeEnablesNothing) {
    host_.colourIndex = 7;
    DialogScript script([&](HWND sheet) {
        const auto pages = pagesOf(sheet);
        ASSERT_EQ(pages.size(), 1u);
        for (const Row& row : kImageRows) {
            EXPECT_FALSE(rowEnabled(pages[0], row));
        }
        EXPECT_FALSE(enabled(pages[0], kOnce));
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runImageDialog(host_, nullptr);
}

TEST_P(ImageDialogTest, CancelRestoresOkKeepsAndNeitherWritesTheRegistry) {
    auto& p = host_.parameters();
    // One host serves both passes, so the values are reset at the top of each pass. Each pass
    // builds its own DialogScript, whose destructor clears the hook before the next pass.
    for (int button : {IDCANCEL, IDOK}) {
        p.brightness = 10;
        p.bayerMode = 1;
        DialogScript script([&](HWND sheet) {
            const HWND page = pagesOf(sheet)[0];
            // Sliding changes the parameter while the sheet is open, not only on OK.
            EXPECT_TRUE(DialogInputSlide(GetDlgItem(page, kBrightness.trackbar), 120));
            EXPECT_EQ(itemText(page, kBrightness.edit), "120");
            EXPECT_EQ(p.brightness, 120);  // live
            DialogInputClick(GetDlgItem(page, 1033));
            EXPECT_EQ(p.bayerMode, 3);
            // Once sets bayerGainAuto to 1, which Cancel undoes and OK keeps.
            DialogInputClick(GetDlgItem(page, kOnce));
            DialogInputClick(GetDlgItem(sheet, button));
        });
        dialogs::runImageDialog(host_, nullptr);
        const bool kept = button == IDOK;
        EXPECT_EQ(p.brightness, kept ? 120 : 10);
        EXPECT_EQ(p.bayerMode, kept ? 3 : 1);
        EXPECT_EQ(p.bayerGainAuto, kept ? 1 : 0);
    }
    // Neither button wrote the filter group, so loading it finds nothing.
    settings::FilterGroup stored;
    EXPECT_FALSE(settings::SettingsStore::loadFilter(stored));
}

// The edit drives the trackbar and the parameter. The up-down steps from the edit's value, so 99
// becomes 98. A backspace empties the edit, and empty text counts as 0.
TEST_P(ImageDialogTest, TypingMovesTheTrackbarAndTextThatIsNotANumberGivesZero) {
    host_.parameters().contrast = 40;
    DialogScript script([&](HWND sheet) {
        const HWND page = pagesOf(sheet)[0];
        EXPECT_TRUE(DialogInputType(GetDlgItem(page, 2012), "99"));
        EXPECT_EQ(trackbarPosition(page, 2011), 99);
        EXPECT_EQ(host_.parameters().contrast, 99);
        EXPECT_TRUE(DialogInputKey(GetDlgItem(page, 2014), VK_DOWN));  // from the edit's 99
        EXPECT_EQ(itemText(page, 2012), "98");
        EXPECT_EQ(host_.parameters().contrast, 98);
        EXPECT_TRUE(DialogInputType(GetDlgItem(page, 2012), "\b"));
        EXPECT_EQ(trackbarPosition(page, 2011), 0);
        EXPECT_EQ(host_.parameters().contrast, 0);
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runImageDialog(host_, nullptr);
    EXPECT_EQ(host_.parameters().contrast, 0);
}

// Colour index 1 is monochrome, so pages[1] exists. Default (button 3) resets hue, gains, gamma,
// offsets and bayerMode to 1. grayMode, grayAutoCount and bayerGainAuto keep their values.
TEST_P(ImageDialogTest, DefaultResetsTheAdjustmentsButNotTheGrayModeOrAutomaticFlags) {
    host_.colourIndex = 1;
    auto& p = host_.parameters();
    p.hue = 90;
    p.bayerGainRed = 250;
    p.gamma = 30;
    p.bayerMode = 3;
    p.grayMode = 2;
    p.grayGainG2 = 300;
    p.grayOffsetB = -20;
    p.grayAutoCount = -1;
    p.bayerGainAuto = 1;
    DialogScript script([&](HWND sheet) {
        DialogInputClick(GetDlgItem(sheet, 3));
        const auto pages = pagesOf(sheet);
        EXPECT_EQ(itemText(pages[0], 2022), "0");
        EXPECT_EQ(itemText(pages[0], 2052), "100");
        EXPECT_EQ(trackbarPosition(pages[0], 2081), 100);
        EXPECT_EQ(IsDlgButtonChecked(pages[0], 1031), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(pages[0], 1033), BST_UNCHECKED);
        EXPECT_EQ(itemText(pages[1], 2107), "128");
        EXPECT_EQ(itemText(pages[1], 2122), "0");
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runImageDialog(host_, nullptr);
    EXPECT_EQ(p.hue, 0);
    EXPECT_EQ(p.bayerGainRed, 100);
    EXPECT_EQ(p.gamma, 100);
    EXPECT_EQ(p.bayerMode, 1);
    EXPECT_EQ(p.grayGainG2, 128);
    EXPECT_EQ(p.grayOffsetB, 0);
    EXPECT_EQ(p.grayMode, 2);
    EXPECT_EQ(p.grayAutoCount, -1);
    EXPECT_EQ(p.bayerGainAuto, 1);
}

// All Frames sets bayerGainAuto. Once then sets both whiteBalanceOnce flags, leaves bayerGainAuto
// at 1 and unchecks the All Frames box.
TEST_P(ImageDialogTest, OnceAndAllFramesSetTheAutomaticControls) {
    host_.colourIndex = 2;
    auto& p = host_.parameters();
    DialogScript script([&](HWND sheet) {
        const HWND page = pagesOf(sheet)[0];
        DialogInputClick(GetDlgItem(page, kAllFrames));
        EXPECT_EQ(p.bayerGainAuto, 1);
        EXPECT_EQ(p.whiteBalanceOnce1, 0);
        DialogInputClick(GetDlgItem(page, kOnce));
        EXPECT_EQ(p.bayerGainAuto, 1);
        EXPECT_EQ(p.whiteBalanceOnce1, 1);
        EXPECT_EQ(p.whiteBalanceOnce2, 1);
        EXPECT_EQ(IsDlgButtonChecked(page, kAllFrames), BST_UNCHECKED);
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runImageDialog(host_, nullptr);
    EXPECT_EQ(p.whiteBalanceOnce2, 1);
}

// On the gray page, clicks on All Frames give -1, then 0. Once gives 1. A third All Frames click
// checks the box but still sets the count to 0, so the count does not follow the box state.
TEST_P(ImageDialogTest, GrayAllFramesTogglesTheCountApartFromTheBox) {
    host_.colourIndex = 0;
    auto& p = host_.parameters();
    DialogScript script([&](HWND sheet) {
        DialogInputPick(GetDlgItem(sheet, 1001), 1);
        const HWND gray = pagesOf(sheet)[1];
        DialogInputClick(GetDlgItem(gray, kAllFrames));
        EXPECT_EQ(p.grayAutoCount, -1);
        DialogInputClick(GetDlgItem(gray, kAllFrames));
        EXPECT_EQ(p.grayAutoCount, 0);
        DialogInputClick(GetDlgItem(gray, 2074));
        EXPECT_EQ(p.grayAutoCount, 1);
        DialogInputClick(GetDlgItem(gray, kAllFrames));  // box checked again, count to 0
        EXPECT_EQ(IsDlgButtonChecked(gray, kAllFrames), BST_CHECKED);
        EXPECT_EQ(p.grayAutoCount, 0);
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runImageDialog(host_, nullptr);
    EXPECT_EQ(p.grayAutoCount, 0);
}

// The radios of the two pages are kept in step. A pick on the gray page shows on the image page,
// Default returns both pages to mode 1, and a later pick survives OK.
TEST_P(ImageDialogTest, BayerModeChosenOnTheGrayPageSurvivesDefaultAndOk) {
    host_.colourIndex = 0;
    auto& p = host_.parameters();
    p.bayerMode = 1;
    DialogScript script([&](HWND sheet) {
        DialogInputPick(GetDlgItem(sheet, 1001), 1);
        const auto pages = pagesOf(sheet);
        const HWND image = pages[0];
        const HWND gray = pages[1];
        EXPECT_TRUE(DialogInputClick(GetDlgItem(gray, kBayerRadios[3])));
        EXPECT_EQ(p.bayerMode, 3);
        EXPECT_EQ(IsDlgButtonChecked(image, kBayerRadios[3]), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(image, kBayerRadios[1]), BST_UNCHECKED);

        DialogInputClick(GetDlgItem(sheet, 3));  // Default
        EXPECT_EQ(p.bayerMode, 1);
        EXPECT_EQ(IsDlgButtonChecked(gray, kBayerRadios[1]), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(gray, kBayerRadios[3]), BST_UNCHECKED);

        EXPECT_TRUE(DialogInputClick(GetDlgItem(gray, kBayerRadios[2])));
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    EXPECT_EQ(dialogs::runImageDialog(host_, nullptr), 1);
    EXPECT_EQ(p.bayerMode, 2);
}

INSTANTIATE_TEST_SUITE_P(Languages, ImageDialogTest,
                         ::testing::Values("en_US.UTF-8", "ja_JP.UTF-8"),
                         [](const auto& info) { return std::string(info.param).substr(0, 2); });

// A second thread changes gains and calls both notifications while the sheet is open. The step
// keeps calling PeekMessage until both pages show the new values, so the updates can be handled on
// the dialog's thread.
TEST_F(DialogTest, AutomaticBalanceRefreshesTheOpenFilterDialog) {
    host_.colourIndex = 0;
    auto& p = host_.parameters();
    DialogScript script([&](HWND sheet) {
        std::thread pipeline([&] {
            p.bayerGainRed = 250;
            p.grayGainB = 77;
            dialogs::whiteBalanceChanged(host_);
            dialogs::grayGainsChanged(host_);
        });
        const auto pages = pagesOf(sheet);
        MSG msg;
        while (itemText(pages[0], 2052) != "250" || itemText(pages[1], 2110) != "77") {
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        // The thread is joined before the trackbars are read, so both notifications have returned.
        pipeline.join();
        EXPECT_EQ(trackbarPosition(pages[0], 2051), 250);
        EXPECT_EQ(trackbarPosition(pages[1], 2109), 77);
        DialogInputClick(GetDlgItem(sheet, IDOK));
    });
    dialogs::runImageDialog(host_, nullptr);
    EXPECT_EQ(p.bayerGainRed, 250);
    EXPECT_EQ(p.grayGainB, 77);
}

}  // namespace
}  // namespace tavrin::testing
