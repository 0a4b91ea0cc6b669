// The three settings dialogs on a screen, in English and in Japanese, used
// by a person with the mouse and the keyboard through XTEST: what they
// change reaches the camera session (and, for the format, the settings
// file); Cancel, Escape and the close box change nothing.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "camera_on_display.h"
#include "dialog_on_display.h"
#include "platform/dialog_manager/dialog_controls.h"
#include "settings/settings_store.h"

namespace tavrin::testing {
namespace {

struct Language {
    const char* locale;
    const char* name;
};
constexpr Language kLanguages[] = {{"C", "English"}, {"ja_JP.UTF-8", "Japanese"}};

// The dialogs choose their language by the locale while this lives.
class LocaleChoice {
  public:
    explicit LocaleChoice(const char* locale) {
        if (const char* old = std::getenv("LC_ALL")) {
            saved_ = old;
        }
        setenv("LC_ALL", locale, 1);
    }
    ~LocaleChoice() {
        if (saved_) {
            setenv("LC_ALL", saved_->c_str(), 1);
        } else {
            unsetenv("LC_ALL");
        }
    }
    LocaleChoice(const LocaleChoice&) = delete;
    LocaleChoice& operator=(const LocaleChoice&) = delete;

  private:
    std::optional<std::string> saved_;
};

// Every label of the dialog shows ink, and no character of any text was
// painted as a box for want of a glyph.
void expectTextsInGlyphs(HWND dialog, uint64_t boxesBefore) {
    EXPECT_EQ(platform::missingGlyphsPainted(), boxesBefore);
    std::vector<HWND> pending{dialog};
    while (!pending.empty()) {
        const HWND window = pending.back();
        pending.pop_back();
        for (HWND child : platform::childWindows(window)) {
            pending.push_back(child);
            if (!IsWindowVisible(child) || !platform::isWindowOfClass(child, "Static") ||
                platform::windowText(child).empty()) {
                continue;
            }
            const std::vector<uint8_t> pixels = surfacePixels(dialog, placeInTopLevel(child));
            const bool ink = std::any_of(pixels.begin(), pixels.end(),
                                         [](uint8_t value) { return value < 0x60; });
            EXPECT_TRUE(ink) << platform::windowText(child);
        }
    }
}

class PresentedDialogs : public DialogDisplayTest {
  protected:
    HWND ready(DialogOnDisplay& open) { return shownWithKeyboard(open); }

    bool listOpen(HWND combo) { return SendMessageA(combo, platform::kGetDroppedState, 0, 0) != 0; }
    bool controlText(HWND dialog, int id, const char* text) {
        return eventually(
            [&] { return platform::windowText(findControl(dialog, id)) == std::string(text); });
    }

    // The trackbar's thumb dragged past the end of its track.
    void dragToEnd(HWND dialog, int trackbarId) {
        const HWND trackbar = findControl(dialog, trackbarId);
        const RECT track = placeInTopLevel(trackbar);
        drag(thumbOf(dialog, trackbar), onScreen(dialog, trackbar, track.right - track.left + 20));
    }

    // A click into the edit, its last characters taken back and the text
    // typed in their place.
    void retype(HWND dialog, int editId, int erased, const char* text) {
        click(onScreen(dialog, findControl(dialog, editId)));
        for (int i = 0; i < erased; ++i) {
            press(XKB_KEY_BackSpace);
        }
        type(text);
        EXPECT_TRUE(controlText(dialog, editId, text));
    }

    // Colour "Color 32bit" by the keyboard through the open list, wait
    // time 25 typed after a click into its edit.
    void editFormat(HWND dialog) {
        const HWND colour = findControl(dialog, 1009);
        press(XKB_KEY_Down, {XKB_KEY_Alt_L});
        EXPECT_TRUE(eventually([&] { return listOpen(colour); }));
        press(XKB_KEY_Down);
        press(XKB_KEY_Return);
        EXPECT_TRUE(eventually([&] { return !listOpen(colour); }));
        EXPECT_EQ(SendMessageA(colour, CB_GETCURSEL, 0, 0), 3);
        retype(dialog, 1045, 2, "25");
    }

    // "All frames" clicked, brightness dragged to its end, contrast 12
    // typed.
    void editImage(HWND dialog) {
        click(onScreen(dialog, findControl(dialog, 1035)));
        dragToEnd(dialog, 2001);
        EXPECT_TRUE(controlText(dialog, 2002, "255"));
        retype(dialog, 2012, 1, "12");
    }

    // "Mirror H" clicked, the global gain dragged to its end and one step
    // down with its arrow, exposure 200 typed.
    void editAnalog(HWND dialog) {
        click(onScreen(dialog, findControl(dialog, 1030)));
        dragToEnd(dialog, 1014);
        EXPECT_TRUE(controlText(dialog, 1015, "1023"));
        const HWND arrows = findControl(dialog, 1038);
        const RECT arrowsPlace = placeInTopLevel(arrows);
        click(onScreen(dialog, arrows, -1, (arrowsPlace.bottom - arrowsPlace.top) * 3 / 4));
        EXPECT_TRUE(controlText(dialog, 1015, "1022"));
        retype(dialog, 1027, 1, "200");
    }

    // The dialog shown by open, ready for the keyboard, with every label
    // in glyphs; null when it never came up.
    HWND presented(DialogOnDisplay& open, uint64_t boxesBefore) {
        const HWND dialog = ready(open);
        if (dialog != nullptr) {
            expectTextsInGlyphs(dialog, boxesBefore);
        }
        return dialog;
    }
};

// body(ok) once for each language, ending the dialog with OK and then with
// the other way out, named cancelName.
template <typename Body>
void inEachLanguageAndEnding(const char* cancelName, Body body) {
    for (const Language& language : kLanguages) {
        SCOPED_TRACE(language.name);
        LocaleChoice locale(language.locale);
        for (const bool ok : {true, false}) {
            SCOPED_TRACE(ok ? "OK" : cancelName);
            body(ok);
        }
    }
}

TEST_F(PresentedDialogs, FormatChangesTheSessionAndTheSettingsFileOnOkAndNothingOnEscape) {
    inEachLanguageAndEnding("Escape", [&](bool ok) {
        CameraOnDisplay camera;
        const TavrinCamera handle = camera.handle();
        settings::FormatModes before;
        ASSERT_TRUE(settings::SettingsStore::loadFormatModes(before));
        const uint64_t boxes = platform::missingGlyphsPainted();
        DialogOnDisplay open([&] { return Tavrin_SetCameraDlg(handle, nullptr); });
        const HWND dialog = presented(open, boxes);
        ASSERT_NE(dialog, nullptr);
        editFormat(dialog);
        press(ok ? XKB_KEY_Return : XKB_KEY_Escape);
        ASSERT_TRUE(open.ended());
        EXPECT_EQ(open.result(), 1);
        settings::FormatModes after;
        ASSERT_TRUE(settings::SettingsStore::loadFormatModes(after));
        if (ok) {
            EXPECT_EQ(Tavrin_GetColorMode(handle), 32);
            EXPECT_EQ(Tavrin_GetWaitTime(handle), 25);
            EXPECT_EQ(after.colorIndex, 3);
            EXPECT_EQ(after.waitTime, 25);
        } else {
            EXPECT_EQ(Tavrin_GetColorMode(handle), 24);
            EXPECT_EQ(Tavrin_GetWaitTime(handle), 10);
            EXPECT_EQ(after, before);
        }
    });
}

TEST_F(PresentedDialogs, ImageFilterKeepsWhatWasDoneOnOkAndPutsItBackOnEscape) {
    inEachLanguageAndEnding("Escape", [&](bool ok) {
        CameraOnDisplay camera;
        const TavrinCamera handle = camera.handle();
        settings::FilterGroup stored;
        settings::SettingsStore::loadFilter(stored);
        const uint64_t boxes = platform::missingGlyphsPainted();
        DialogOnDisplay open([&] { return Tavrin_SetImageDlg(handle, nullptr); });
        const HWND dialog = presented(open, boxes);
        ASSERT_NE(dialog, nullptr);
        editImage(dialog);
        if (ok) {
            click(onScreen(dialog, findControl(dialog, IDOK)));
        } else {
            press(XKB_KEY_Escape);
        }
        ASSERT_TRUE(open.ended());
        EXPECT_EQ(Tavrin_GetBrightness(handle, nullptr), ok ? 255 : 0);
        EXPECT_EQ(Tavrin_GetContrast(handle, nullptr), ok ? 12 : 0);
        EXPECT_EQ(Tavrin_GetBayerGainAuto(handle, nullptr), ok ? 1 : 0);
        // The settings file learns them when the session ends.
        settings::FilterGroup after;
        settings::SettingsStore::loadFilter(after);
        EXPECT_EQ(after, stored);
    });
}

TEST_F(PresentedDialogs, TheGrayFilterTabShowsItsPageOnAClickAndTheCloseBoxCancels) {
    CameraOnDisplay camera;
    const TavrinCamera handle = camera.handle();
    ASSERT_EQ(Tavrin_SetColorMode(handle, 8), 1);
    const int32_t grayGain = Tavrin_GetGrayGainR(handle, nullptr);
    ASSERT_NE(grayGain, 0);
    DialogOnDisplay open([&] { return Tavrin_SetImageDlg(handle, nullptr); });
    const HWND dialog = ready(open);
    ASSERT_NE(dialog, nullptr);
    const HWND tabs = findControl(dialog, 1001);
    RECT grayTab{};
    ASSERT_TRUE(eventually([&] {
        return SendMessageA(tabs, platform::kTabItemRect, 1, reinterpret_cast<LPARAM>(&grayTab)) !=
               FALSE;
    }));
    EXPECT_EQ(findControl(dialog, 2100), nullptr);
    click(onScreen(dialog, tabs, (grayTab.left + grayTab.right) / 2, grayTab.bottom / 2));
    ASSERT_TRUE(eventually([&] { return findControl(dialog, 2100) != nullptr; }));
    EXPECT_EQ(findControl(dialog, 2001), nullptr);
    // A gray gain dragged to nothing, then the close box.
    const HWND red = findControl(dialog, 2100);
    const POINT thumb = thumbOf(dialog, red);
    drag(thumb, POINT{thumb.x - 400, thumb.y});
    EXPECT_TRUE(controlText(dialog, 2101, "0"));
    EXPECT_EQ(Tavrin_GetGrayGainR(handle, nullptr), 0);
    client_->askToClose(platform::displayWindowOf(dialog));
    ASSERT_TRUE(open.ended());
    EXPECT_EQ(Tavrin_GetGrayGainR(handle, nullptr), grayGain);
}

TEST_F(PresentedDialogs, AnalogGainKeepsWhatWasDoneOnOkAndPutsItBackOnTheCloseBox) {
    inEachLanguageAndEnding("close box", [&](bool ok) {
        CameraOnDisplay camera;
        const TavrinCamera handle = camera.handle();
        settings::AnalogGroup stored;
        settings::SettingsStore::loadAnalog(stored);
        const int32_t gain = Tavrin_GetGlobalGain(handle, nullptr);
        const int32_t exposure = Tavrin_GetExposureTime(handle, nullptr);
        const uint64_t boxes = platform::missingGlyphsPainted();
        DialogOnDisplay open([&] { return Tavrin_SetAnalogDlg(handle, nullptr); });
        const HWND dialog = presented(open, boxes);
        ASSERT_NE(dialog, nullptr);
        editAnalog(dialog);
        if (ok) {
            press(XKB_KEY_Return);
        } else {
            client_->askToClose(platform::displayWindowOf(dialog));
        }
        ASSERT_TRUE(open.ended());
        EXPECT_EQ(Tavrin_GetGlobalGain(handle, nullptr), ok ? 1022 : gain);
        EXPECT_EQ(Tavrin_GetExposureTime(handle, nullptr), ok ? 200 : exposure);
        EXPECT_EQ(Tavrin_GetMirrorH(handle), ok ? 1 : 0);
        settings::AnalogGroup after;
        settings::SettingsStore::loadAnalog(after);
        EXPECT_EQ(after, stored);
    });
}

}  // namespace
}  // namespace tavrin::testing
