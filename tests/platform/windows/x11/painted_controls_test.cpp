// The controls of a small dialog of the test's own, painted on a screen:
// their pixels follow their state (checked, disabled, the thumb's place),
// Japanese text shows in glyphs, a drop-down's list opens in a window of
// its own and closes on a pick, a click outside or Escape, and the keys
// move the focus and press what a person expects.
#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <utility>
#include <vector>

#include "dialog_on_display.h"
#include "platform/dialog_manager/dialog_controls.h"
#include "platform/dialog_manager/dialog_template.h"

namespace tavrin::testing {
namespace {

using platform::DialogItemTemplate;
using platform::DialogTemplate;

const HMODULE kModule = reinterpret_cast<HMODULE>(0x7e57);
constexpr int kPainted = 900;
constexpr int kWithoutGlyphs = 901;
constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
constexpr DWORD kModal = DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU;

constexpr int kCheck = 10;
constexpr int kRadio = 11;
constexpr int kOtherRadio = 12;
constexpr int kPush = 13;
constexpr int kEdit = 14;
constexpr int kTrackbar = 15;
constexpr int kLabel = 16;
constexpr int kDropDown = 17;

constexpr DialogItemTemplate kItems[] = {
    {kCheck, "Button", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 10, 8, 60, 10, "&Check"},
    {kRadio, "Button", kChild | BS_AUTORADIOBUTTON | WS_GROUP | WS_TABSTOP, 10, 22, 60, 10,
     "&Radio"},
    {kOtherRadio, "Button", kChild | BS_AUTORADIOBUTTON, 10, 34, 60, 10, "Other"},
    {kPush, "Button", kChild | BS_PUSHBUTTON | WS_TABSTOP | WS_GROUP, 10, 48, 50, 14, "Push"},
    {kEdit, "Edit", kChild | WS_BORDER | WS_TABSTOP, 10, 66, 50, 12, "123"},
    {kTrackbar, TRACKBAR_CLASSA, kChild | TBS_HORZ | WS_TABSTOP, 10, 82, 90, 12, ""},
    {kLabel, "Static", kChild | SS_LEFT, 10, 98, 100, 8, "日本語の表示"},
    {kDropDown, "ComboBox", kChild | CBS_DROPDOWNLIST | WS_TABSTOP, 90, 8, 60, 60, ""},
    {IDOK, "Button", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 90, 48, 50, 14, "OK"},
};
// Three controls share the mnemonic G, a label's among them.
constexpr int kShared = 902;
constexpr int kGain = 20;
constexpr int kGreenLabel = 21;
constexpr int kGreen = 22;
constexpr int kGamma = 23;
constexpr DialogItemTemplate kSharedMnemonics[] = {
    {kGain, "Button", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 10, 8, 60, 10, "&Gain"},
    {kGreenLabel, "Static", kChild | SS_LEFT, 10, 24, 30, 8, "&Green:"},
    {kGreen, "Edit", kChild | WS_BORDER | WS_TABSTOP, 45, 22, 40, 12, "5"},
    {kGamma, "Button", kChild | BS_AUTOCHECKBOX | WS_TABSTOP, 10, 40, 60, 10, "&Gamma"},
    {IDOK, "Button", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 90, 56, 50, 14, "OK"},
};
constexpr DialogItemTemplate kBoxes[] = {
    // Private-use characters: no font has them.
    {kLabel, "Static", kChild | SS_LEFT, 10, 10, 100, 8, "\xEE\x80\x80\xEE\x80\x81"},
};
constexpr LANGID kJapanese = 1041;
const DialogTemplate kTemplates[] = {
    {kPainted, kJapanese, kModal, 0, 0, 160, 116, "Painted", 8, "MS Shell Dlg", kItems},
    {kWithoutGlyphs, kJapanese, kModal, 0, 0, 120, 30, "Boxes", 8, "MS Shell Dlg", kBoxes},
    {kShared, kJapanese, kModal, 0, 0, 150, 76, "Shared", 8, "MS Shell Dlg", kSharedMnemonics},
};

INT_PTR procedure(HWND dialog, UINT message, WPARAM wParam, LPARAM /*lParam*/) {
    if (message == WM_INITDIALOG) {
        SendDlgItemMessageA(dialog, kDropDown, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("First"));
        SendDlgItemMessageA(dialog, kDropDown, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>("Second"));
        SendDlgItemMessageA(dialog, kDropDown, CB_SETCURSEL, 0, 0);
        return TRUE;
    }
    if (message == WM_COMMAND && (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL)) {
        EndDialog(dialog, LOWORD(wParam));
        return TRUE;
    }
    return FALSE;
}

class PaintedControls : public DialogDisplayTest {
  protected:
    static void SetUpTestSuite() {
        DialogDisplayTest::SetUpTestSuite();
        platform::registerDialogTemplates(kModule, kTemplates);
    }

    static std::function<INT_PTR()> opening(int id) {
        return
            [id] { return DialogBoxParamA(kModule, MAKEINTRESOURCEA(id), nullptr, procedure, 0); };
    }
    // Waits until the dialog is painted and has the keyboard.
    HWND ready(DialogOnDisplay& open) {
        const HWND dialog = shownWithKeyboard(open);
        if (dialog != nullptr) {
            EXPECT_TRUE(
                eventually([&] { return inked(pixelsOf(dialog, GetDlgItem(dialog, IDOK))); }));
        }
        return dialog;
    }
    static std::vector<uint8_t> pixelsOf(HWND dialog, HWND control) {
        return surfacePixels(dialog, placeInTopLevel(control));
    }
    static bool inked(const std::vector<uint8_t>& pixels) {
        return std::any_of(pixels.begin(), pixels.end(),
                           [](uint8_t value) { return value < 0x60; });
    }
    // The pixels of control change from before, then come back to them
    // when undo() runs.
    void expectShownAndUndone(HWND dialog, HWND control, const std::function<void()>& change,
                              const std::function<void()>& undo) {
        const std::vector<uint8_t> before = pixelsOf(dialog, control);
        change();
        EXPECT_TRUE(eventually([&] { return pixelsOf(dialog, control) != before; }));
        undo();
        EXPECT_TRUE(eventually([&] { return pixelsOf(dialog, control) == before; }));
    }
    // A drop-down's open list, 0 while it is closed.
    static HWND listOf(HWND dropDown) {
        return reinterpret_cast<HWND>(SendMessageA(dropDown, platform::kGetDroppedState, 0, 0));
    }
    // Whether a click on the drop-down opened its list on the screen.
    bool clickOpen(HWND dialog, HWND dropDown) {
        click(onScreen(dialog, dropDown));
        return eventually([&] { return listOf(dropDown) != nullptr; }) &&
               viewableOnServer(listOf(dropDown));
    }
    // An edit's selection, from its start to its end.
    static std::pair<int, int> selectionOf(HWND edit) {
        const auto both = static_cast<DWORD>(SendMessageA(edit, EM_GETSEL, 0, 0));
        return {LOWORD(both), HIWORD(both)};
    }
    static HWND focusOf(HWND dialog) {
        const auto record = platform::findWindow(dialog);
        return record ? platform::focusOfThread(record->ownerThread) : nullptr;
    }
};

TEST_F(PaintedControls, ACheckedChoiceLooksOtherThanAnUncheckedOne) {
    DialogOnDisplay open(opening(kPainted));
    const HWND dialog = ready(open);
    ASSERT_NE(dialog, nullptr);
    for (const int id : {kCheck, kRadio}) {
        SCOPED_TRACE(id);
        const HWND control = GetDlgItem(dialog, id);
        expectShownAndUndone(
            dialog, control, [&] { SendMessageA(control, BM_SETCHECK, BST_CHECKED, 0); },
            [&] { SendMessageA(control, BM_SETCHECK, BST_UNCHECKED, 0); });
    }
}

TEST_F(PaintedControls, ADisabledControlLooksOtherThanAnEnabledOne) {
    DialogOnDisplay open(opening(kPainted));
    const HWND dialog = ready(open);
    ASSERT_NE(dialog, nullptr);
    for (const int id : {kCheck, kRadio, kPush, kEdit, kTrackbar, kLabel, kDropDown, IDOK}) {
        SCOPED_TRACE(id);
        const HWND control = GetDlgItem(dialog, id);
        expectShownAndUndone(
            dialog, control, [&] { EnableWindow(control, FALSE); },
            [&] { EnableWindow(control, TRUE); });
    }
}

TEST_F(PaintedControls, TheTrackbarsThumbFollowsItsPosition) {
    DialogOnDisplay open(opening(kPainted));
    const HWND dialog = ready(open);
    ASSERT_NE(dialog, nullptr);
    const HWND trackbar = GetDlgItem(dialog, kTrackbar);
    const RECT place = placeInTopLevel(trackbar);
    // The thumb is the one white thing on the trackbar: the middle of the
    // white columns.
    const auto thumbAt = [&] {
        const std::vector<uint8_t> pixels = pixelsOf(dialog, trackbar);
        const int width = place.right - place.left;
        int64_t sum = 0;
        int64_t count = 0;
        for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
            if (pixels[i] == 0xFF && pixels[i + 1] == 0xFF && pixels[i + 2] == 0xFF) {
                sum += static_cast<int64_t>(i / 3) % width;
                ++count;
            }
        }
        return count == 0 ? -1 : static_cast<int>(sum / count);
    };
    int previous = -1;
    for (const int position : {0, 50, 100}) {
        SCOPED_TRACE(position);
        SendMessageA(trackbar, TBM_SETPOS, TRUE, position);
        EXPECT_TRUE(eventually([&] { return thumbAt() > previous; }));
        previous = thumbAt();
    }
    EXPECT_GT(previous, (place.right - place.left) * 3 / 4);
}

TEST_F(PaintedControls, JapaneseTextShowsInGlyphsAndMissingOnesAreCounted) {
    const uint64_t boxes = platform::missingGlyphsPainted();
    {
        DialogOnDisplay open(opening(kPainted));
        const HWND dialog = ready(open);
        ASSERT_NE(dialog, nullptr);
        EXPECT_TRUE(inked(pixelsOf(dialog, GetDlgItem(dialog, kLabel))));
        EXPECT_EQ(platform::missingGlyphsPainted(), boxes);
    }
    DialogOnDisplay open(opening(kWithoutGlyphs));
    ASSERT_NE(open.shown(), nullptr);
    EXPECT_TRUE(eventually([&] { return platform::missingGlyphsPainted() >= boxes + 2; }));
}

TEST_F(PaintedControls, ADropDownsListClosesOnAPickAClickOutsideOrEscape) {
    DialogOnDisplay open(opening(kPainted));
    const HWND dialog = ready(open);
    ASSERT_NE(dialog, nullptr);
    const HWND dropDown = GetDlgItem(dialog, kDropDown);
    const auto listShown = [&] { return listOf(dropDown); };
    const auto openList = [&] { return clickOpen(dialog, dropDown); };
    // A pick: the second line, clicked in the list's own window.
    ASSERT_TRUE(openList());
    const HWND list = listShown();
    const XTestClient::Geometry place = client_->geometry(platform::displayWindowOf(list));
    EXPECT_GE(place.y, client_->geometry(platform::displayWindowOf(dialog)).y +
                           placeInTopLevel(dropDown).bottom);
    click(POINT{place.x + place.width / 2, place.y + place.height * 3 / 4});
    EXPECT_TRUE(eventually([&] { return listShown() == nullptr; }));
    EXPECT_EQ(SendMessageA(dropDown, CB_GETCURSEL, 0, 0), 1);
    // A click outside takes nothing else.
    ASSERT_TRUE(openList());
    click(onScreen(dialog, GetDlgItem(dialog, kCheck)));
    EXPECT_TRUE(eventually([&] { return listShown() == nullptr; }));
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_UNCHECKED);
    // Escape closes the list and leaves the dialog open.
    ASSERT_TRUE(openList());
    press(XKB_KEY_Escape);
    EXPECT_TRUE(eventually([&] { return listShown() == nullptr; }));
    EXPECT_EQ(SendMessageA(dropDown, CB_GETCURSEL, 0, 0), 1);
    EXPECT_TRUE(IsWindow(dialog));
}

// A letter typed on a drop-down goes to the line that begins with it: in the
// open list it moves the highlight, which Enter picks; on the closed one it
// picks at once. It is no mnemonic there: "C" leaves the check box alone.
TEST_F(PaintedControls, ALetterTypedOnADropDownGoesToTheLineBeginningWithIt) {
    DialogOnDisplay open(opening(kPainted));
    const HWND dialog = ready(open);
    ASSERT_NE(dialog, nullptr);
    const HWND dropDown = GetDlgItem(dialog, kDropDown);
    ASSERT_TRUE(clickOpen(dialog, dropDown));
    press(XKB_KEY_c);
    press(XKB_KEY_s);
    press(XKB_KEY_Return);
    EXPECT_TRUE(eventually([&] { return listOf(dropDown) == nullptr; }));
    EXPECT_EQ(SendMessageA(dropDown, CB_GETCURSEL, 0, 0), 1);
    press(XKB_KEY_f);
    EXPECT_TRUE(eventually([&] { return SendMessageA(dropDown, CB_GETCURSEL, 0, 0) == 0; }));
    EXPECT_EQ(listOf(dropDown), nullptr);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kCheck), BST_UNCHECKED);
    EXPECT_EQ(focusOf(dialog), dropDown);
}

// Where an edit's text is painted, found from its ink: the first dark
// column of its first character and the width of one digit.
struct TextInk {
    int left = -1;
    int advance = 0;
};

TEST_F(PaintedControls, AClickInAnEditPutsTheCaretAtTheNearestCharacterADragOrDoubleClickSelects) {
    DialogOnDisplay open(opening(kPainted));
    const HWND dialog = ready(open);
    ASSERT_NE(dialog, nullptr);
    const HWND edit = GetDlgItem(dialog, kEdit);
    const RECT place = placeInTopLevel(edit);
    const int width = place.right - place.left;
    // The dark columns of the edit once it shows text; the edit has no
    // focus yet, so no caret among them.
    const auto darkColumns = [&](const char* text) {
        const std::vector<uint8_t> before = pixelsOf(dialog, edit);
        SetWindowTextA(edit, text);
        EXPECT_TRUE(eventually([&] { return pixelsOf(dialog, edit) != before; })) << text;
        const std::vector<uint8_t> pixels = pixelsOf(dialog, edit);
        std::pair<int, int> columns{width, -1};
        for (size_t i = 0; i + 2 < pixels.size(); i += 3) {
            if (pixels[i] < 0x60 && pixels[i + 1] < 0x60 && pixels[i + 2] < 0x60) {
                const int x = static_cast<int>(i / 3) % width;
                columns = {std::min(columns.first, x), std::max(columns.second, x)};
            }
        }
        return columns;
    };
    const auto one = darkColumns("8");
    const auto two = darkColumns("88");
    const TextInk ink{one.first, two.second - one.second};
    ASSERT_GT(ink.advance, 2);
    darkColumns("8888");
    const auto boundary = [&](int at) {
        return onScreen(dialog, edit, ink.left + at * ink.advance);
    };
    const auto selection = [&] { return selectionOf(edit); };
    // Each click moves the caret from where the one before left it.
    const struct {
        const char* where;
        POINT point;
        int caret;
    } clicks[] = {
        {"between the second and third", boundary(2), 2},
        {"before the first", boundary(0), 0},
        {"right of the text", onScreen(dialog, edit, width - 4), 4},
        {"a little right of the first boundary",
         POINT{boundary(1).x + ink.advance / 4, boundary(1).y}, 1},
        {"in the left margin", onScreen(dialog, edit, 2), 0},
        {"a little left of the third boundary",
         POINT{boundary(3).x - ink.advance / 4, boundary(3).y}, 3},
        {"at the end", boundary(4), 4},
    };
    for (const auto& c : clicks) {
        SCOPED_TRACE(c.where);
        click(c.point);
        EXPECT_TRUE(eventually([&] {
            return selection() == std::pair{c.caret, c.caret};
        })) << selection().first
            << ".." << selection().second;
    }
    EXPECT_EQ(focusOf(dialog), edit);
    // A drag selects from the press to the pointer, also past the edit's
    // left edge; Shift+Right then moves the end that followed the pointer.
    drag(boundary(1), boundary(3));
    EXPECT_TRUE(eventually([&] { return selection() == std::pair{1, 3}; }));
    const POINT leftOfEdit = onScreen(dialog, edit, 0);
    drag(boundary(3), POINT{leftOfEdit.x - 20, leftOfEdit.y});
    EXPECT_TRUE(eventually([&] { return selection() == std::pair{0, 3}; }));
    press(XKB_KEY_Right, {XKB_KEY_Shift_L});
    EXPECT_TRUE(eventually([&] { return selection() == std::pair{1, 3}; }));
    // A click with Shift held keeps the anchor too.
    const uint8_t shift = client_->keycodeOf(XKB_KEY_Shift_L);
    client_->key(shift, true);
    click(boundary(4));
    client_->key(shift, false);
    EXPECT_TRUE(eventually([&] { return selection() == std::pair{3, 4}; }));
    // A double click selects everything.
    click(boundary(2));
    click(boundary(2));
    EXPECT_TRUE(eventually([&] { return selection() == std::pair{0, 4}; }));
    EXPECT_EQ(platform::windowText(edit), "8888");
}

TEST_F(PaintedControls, ShiftWithTheCaretKeysSelectsFromTheAnchorAndTypingReplacesIt) {
    DialogOnDisplay open(opening(kPainted));
    const HWND dialog = ready(open);
    ASSERT_NE(dialog, nullptr);
    const HWND edit = GetDlgItem(dialog, kEdit);
    SetWindowTextA(edit, "12345");
    // Reached by Tab, the edit's text is all selected.
    for (int i = 0; i < 3; ++i) {
        press(XKB_KEY_Tab);
    }
    const auto selection = [&] { return selectionOf(edit); };
    ASSERT_TRUE(eventually([&] { return selection() == std::pair{0, 5}; }));
    // Each step leaves a selection other than the one before.
    const struct {
        uint32_t key;
        bool shift;
        bool control;
        int low, high;
    } steps[] = {
        {XKB_KEY_Home, false, false, 0, 0}, {XKB_KEY_Right, true, false, 0, 1},
        {XKB_KEY_Right, true, false, 0, 2}, {XKB_KEY_End, true, false, 0, 5},
        {XKB_KEY_Left, true, false, 0, 4},  {XKB_KEY_Right, false, false, 4, 4},
        {XKB_KEY_Home, true, false, 0, 4},  {XKB_KEY_Right, true, false, 1, 4},
        {XKB_KEY_Left, false, false, 1, 1}, {XKB_KEY_a, false, true, 0, 5},
        {XKB_KEY_Left, false, false, 0, 0}, {XKB_KEY_End, true, false, 0, 5},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        const auto& step = steps[i];
        SCOPED_TRACE(i);
        if (step.shift) {
            press(step.key, {XKB_KEY_Shift_L});
        } else if (step.control) {
            press(step.key, {XKB_KEY_Control_L});
        } else {
            press(step.key);
        }
        EXPECT_TRUE(eventually([&] {
            return selection() == std::pair{step.low, step.high};
        })) << selection().first
            << ".." << selection().second;
    }
    EXPECT_EQ(platform::windowText(edit), "12345");
    // Typing takes the selection's place: the middle, then everything.
    press(XKB_KEY_Home);
    press(XKB_KEY_Right);
    press(XKB_KEY_Right, {XKB_KEY_Shift_L});
    press(XKB_KEY_Right, {XKB_KEY_Shift_L});
    type("9");
    EXPECT_TRUE(eventually([&] { return platform::windowText(edit) == "1945"; }))
        << platform::windowText(edit);
    press(XKB_KEY_a, {XKB_KEY_Control_L});
    type("7");
    EXPECT_TRUE(eventually([&] { return platform::windowText(edit) == "7"; }))
        << platform::windowText(edit);
    // Shift let go while another window had the keyboard is not held
    // any more when the dialog has it again.
    press(XKB_KEY_Home);
    EXPECT_TRUE(eventually([&] { return selection() == std::pair{0, 0}; }));
    const uint8_t shift = client_->keycodeOf(XKB_KEY_Shift_L);
    client_->key(shift, true);
    const xcb_window_t other = client_->createWindow(400, 300, 60, 40, 0x808080);
    client_->focus(other);
    client_->key(shift, false);
    focusKeyboard(dialog);
    press(XKB_KEY_Right);
    EXPECT_TRUE(eventually([&] {
        return selection() == std::pair{1, 1};
    })) << selection().first
        << ".." << selection().second;
    client_->destroyWindow(other);
}

TEST_F(PaintedControls, AnOpenListClosesUntouchedWhenTheKeyboardLeavesItsDropDown) {
    DialogOnDisplay open(opening(kPainted));
    const HWND dialog = ready(open);
    ASSERT_NE(dialog, nullptr);
    const HWND dropDown = GetDlgItem(dialog, kDropDown);
    xcb_window_t other = 0;
    const struct {
        const char* how;
        std::function<void()> leave;
    } ways[] = {
        {"another application's window takes the keyboard",
         [&] {
             other = client_->createWindow(400, 300, 60, 40, 0x808080);
             client_->focus(other);
         }},
        {"a mnemonic takes the focus elsewhere in the dialog",
         [&] { press(XKB_KEY_c, {XKB_KEY_Alt_L}); }},
    };
    for (const auto& way : ways) {
        SCOPED_TRACE(way.how);
        ASSERT_TRUE(clickOpen(dialog, dropDown));
        way.leave();
        EXPECT_TRUE(eventually([&] { return listOf(dropDown) == nullptr; }));
        EXPECT_EQ(SendMessageA(dropDown, CB_GETCURSEL, 0, 0), 0);
        focusKeyboard(dialog);
    }
    // The mnemonic still did what it does.
    EXPECT_TRUE(eventually([&] { return IsDlgButtonChecked(dialog, kCheck) == BST_CHECKED; }));
    client_->destroyWindow(other);
}

TEST_F(PaintedControls, AMnemonicSharedByControlsGoesToEachInTurnAndPressesNone) {
    DialogOnDisplay open(opening(kShared));
    const HWND dialog = ready(open);
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(focusOf(dialog), GetDlgItem(dialog, kGain));
    // The label's turn gives the focus to the edit it names.
    for (const int expected : {kGreen, kGamma, kGain, kGreen}) {
        SCOPED_TRACE(expected);
        press(XKB_KEY_g, {XKB_KEY_Alt_L});
        EXPECT_TRUE(eventually([&] { return focusOf(dialog) == GetDlgItem(dialog, expected); }));
    }
    EXPECT_EQ(IsDlgButtonChecked(dialog, kGain), BST_UNCHECKED);
    EXPECT_EQ(IsDlgButtonChecked(dialog, kGamma), BST_UNCHECKED);
}

TEST_F(PaintedControls, KeysMoveTheFocusAndPressWhatItIsOn) {
    DialogOnDisplay open(opening(kPainted));
    const HWND dialog = ready(open);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(focusOf(dialog), GetDlgItem(dialog, kCheck));
    press(XKB_KEY_Tab);
    EXPECT_TRUE(eventually([&] { return focusOf(dialog) == GetDlgItem(dialog, kRadio); }));
    // The arrows move through a group of radio buttons and check them.
    press(XKB_KEY_Down);
    EXPECT_TRUE(eventually([&] { return IsDlgButtonChecked(dialog, kOtherRadio) == BST_CHECKED; }));
    EXPECT_EQ(focusOf(dialog), GetDlgItem(dialog, kOtherRadio));
    press(XKB_KEY_Tab);
    press(XKB_KEY_Tab);
    EXPECT_TRUE(eventually([&] { return focusOf(dialog) == GetDlgItem(dialog, kEdit); }));
    press(XKB_KEY_Tab, {XKB_KEY_Shift_L});
    EXPECT_TRUE(eventually([&] { return focusOf(dialog) == GetDlgItem(dialog, kPush); }));
    // In the edit the caret moves with the arrows, Home and End; Backspace
    // and Delete take the character before and after it.
    press(XKB_KEY_Tab);
    EXPECT_TRUE(eventually([&] { return focusOf(dialog) == GetDlgItem(dialog, kEdit); }));
    const HWND edit = GetDlgItem(dialog, kEdit);
    for (const uint32_t key :
         {XKB_KEY_End, XKB_KEY_Left, XKB_KEY_BackSpace, XKB_KEY_Home, XKB_KEY_Delete}) {
        press(key);
    }
    type("7");
    EXPECT_TRUE(eventually([&] { return platform::windowText(edit) == "73"; }))
        << platform::windowText(edit);
    press(XKB_KEY_Tab, {XKB_KEY_Shift_L});
    EXPECT_TRUE(eventually([&] { return focusOf(dialog) == GetDlgItem(dialog, kPush); }));
    // Alt with a mnemonic presses its control; Space the focused one.
    press(XKB_KEY_c, {XKB_KEY_Alt_L});
    EXPECT_TRUE(eventually([&] { return IsDlgButtonChecked(dialog, kCheck) == BST_CHECKED; }));
    press(XKB_KEY_space);
    EXPECT_TRUE(eventually([&] { return IsDlgButtonChecked(dialog, kCheck) == BST_UNCHECKED; }));
    // Enter presses the default button, which ends the dialog.
    press(XKB_KEY_Return);
    ASSERT_TRUE(open.ended());
    EXPECT_EQ(open.result(), IDOK);
}

}  // namespace
}  // namespace tavrin::testing
