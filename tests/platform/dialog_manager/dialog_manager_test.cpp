// The dialog manager and its controls: templates, the modal loop, dialog
// items, control behaviour, sent messages across threads and the language.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "TavrinPlatform.h"
#include "platform/dialog_manager/dialog_template.h"
#include "platform/windows/message_sending.h"

namespace {

using namespace std::chrono_literals;
using tavrin::platform::DialogItemTemplate;
using tavrin::platform::DialogTemplate;

constexpr DWORD kChild = WS_CHILD | WS_VISIBLE;
// Module handle under which kTemplates are registered; dialogs are looked up by this handle
// together with the template id.
const HMODULE kModule = reinterpret_cast<HMODULE>(0x7e570000);

// Child controls of template 500; the tests address them by these ids: 10 to 12 edits, 20
// trackbar, 21 and 22 up-downs, 30 drop-down list, 40 to 43 buttons, 50 tab control.
constexpr DialogItemTemplate kItems[] = {
    {IDOK, "Button", kChild | BS_DEFPUSHBUTTON | WS_TABSTOP, 10, 100, 50, 14, "OK"},
    {IDCANCEL, "Button", kChild | BS_PUSHBUTTON | WS_TABSTOP, 70, 100, 50, 14, "Cancel"},
    {10, "Edit", kChild | ES_NUMBER | WS_TABSTOP, 10, 10, 40, 12, ""},
    {11, "Edit", kChild | WS_TABSTOP, 60, 10, 40, 12, ""},
    {12, "Edit", kChild | ES_READONLY, 110, 10, 40, 12, "fixed"},
    {20, TRACKBAR_CLASSA, kChild, 10, 30, 90, 10, ""},
    {21, UPDOWN_CLASSA, kChild | UDS_SETBUDDYINT | UDS_ARROWKEYS | UDS_NOTHOUSANDS, 50, 10, 10, 12,
     ""},
    {22, UPDOWN_CLASSA, kChild | UDS_SETBUDDYINT | UDS_ARROWKEYS, 100, 10, 10, 12, ""},
    {30, "ComboBox", kChild | CBS_DROPDOWNLIST | CBS_SORT, 10, 50, 80, 100, ""},
    {40, "Button", kChild | BS_AUTOCHECKBOX, 10, 70, 40, 10, "Check"},
    {41, "Button", kChild | BS_AUTORADIOBUTTON | WS_GROUP, 60, 70, 20, 10, "A"},
    {42, "Button", kChild | BS_AUTORADIOBUTTON, 80, 70, 20, 10, "B"},
    {43, "Button", kChild | BS_AUTORADIOBUTTON | WS_GROUP, 100, 70, 20, 10, "C"},
    {50, WC_TABCONTROLA, kChild, 0, 0, 200, 90, ""},
};
// Template 500 is the modal test dialog holding kItems; 501 is a child-style template with no
// items, used to show that it cannot be created without a parent.
const DialogTemplate kTemplates[] = {
    {500, 1033, DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 0, 200, 120, "Test", 8,
     "MS Shell Dlg", kItems},
    {501, 1033, WS_CHILD, 0, 0, 100, 50, "", 8, "MS Shell Dlg", {}},
};

// What the test dialog's procedure saw.
struct Seen {
    LPARAM initParam = 0;
    std::vector<std::pair<int, int>> commands;  // id, notification
    std::vector<int> scrolls;                   // trackbar positions
    std::vector<UINT> notifications;
};
// Points at the running fixture's seen_ between SetUp and TearDown, so testProcedure, a plain
// function, can record into it; it is null otherwise.
Seen* seen = nullptr;

INT_PTR testProcedure(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
    switch (message) {
        case WM_INITDIALOG:
            seen->initParam = lParam;
            return TRUE;
        case WM_COMMAND:
            seen->commands.emplace_back(LOWORD(wParam), HIWORD(wParam));
            if (LOWORD(wParam) == IDOK || LOWORD(wParam) == IDCANCEL) {
                // IDOK ends the loop with 7 and IDCANCEL with 8, the values run() hands back to
                // the tests.
                EndDialog(dialog, LOWORD(wParam) == IDOK ? 7 : 8);
            }
            return TRUE;
        case WM_HSCROLL:
            if (LOWORD(wParam) == TB_THUMBTRACK) {
                // During thumb tracking the high word of wParam carries the trackbar position.
                seen->scrolls.push_back(HIWORD(wParam));
            }
            return TRUE;
        case WM_NOTIFY:
            seen->notifications.push_back(reinterpret_cast<NMHDR*>(lParam)->code);
            return TRUE;
        default:
            // FALSE leaves every other message to the dialog manager's default handling.
            return FALSE;
    }
}

class DialogManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Registered before every test, so each run finds templates 500 and 501 under kModule.
        tavrin::platform::registerDialogTemplates(kModule, kTemplates);
        seen = &seen_;
    }
    void TearDown() override {
        // Removing the hook keeps later tests from calling back into a fixture that no longer
        // exists.
        SetDialogAutomationHook(nullptr, nullptr);
        seen = nullptr;
    }

    // Runs the test dialog; step acts on it at its first idle moment.
    INT_PTR run(std::function<void(HWND)> step, HWND parent = nullptr) {
        step_ = std::move(step);
        SetDialogAutomationHook(
            [](HWND dialog, UINT event, void* context) -> BOOL {
                auto* self = static_cast<DialogManagerTest*>(context);
                if (event == DIALOG_AUTOMATION_IDLE && self->step_) {
                    // The step is moved out and cleared before it runs, so an idle event raised
                    // while the step itself drives the dialog cannot start it a second time.
                    auto step = std::move(self->step_);
                    self->step_ = nullptr;
                    step(dialog);
                }
                // Returning FALSE for every event leaves the dialog's own handling in place.
                return FALSE;
            },
            this);
        // Blocks in the modal loop until EndDialog; 1234 reaches WM_INITDIALOG as lParam, and the
        // end value becomes the result.
        return DialogBoxParamA(kModule, MAKEINTRESOURCEA(500), parent, testProcedure, 1234);
    }

    Seen seen_;
    std::function<void(HWND)> step_;
};

std::string text(HWND dialog, int id) {
    char buffer[64];
    // Text longer than 63 bytes is cut to fit the buffer and its terminator.
    GetDlgItemTextA(dialog, id, buffer, sizeof buffer);
    return buffer;
}

TEST_F(DialogManagerTest, MissingTemplatesFail) {
    // A null module, an unregistered id and a template name that was never registered all give -1.
    EXPECT_EQ(DialogBoxParamA(nullptr, MAKEINTRESOURCEA(500), nullptr, testProcedure, 0), -1);
    EXPECT_EQ(DialogBoxParamA(kModule, MAKEINTRESOURCEA(999), nullptr, testProcedure, 0), -1);
    EXPECT_EQ(DialogBoxParamA(kModule, "named", nullptr, testProcedure, 0), -1);
    // A child template needs a parent.
    EXPECT_EQ(CreateDialogParamA(kModule, MAKEINTRESOURCEA(501), nullptr, testProcedure, 0),
              nullptr);
}

TEST_F(DialogManagerTest, ModalLoopReturnsTheEndValueAndDisablesTheParentMeanwhile) {
    WNDCLASSEXA windowClass{};
    windowClass.cbSize = sizeof windowClass;
    windowClass.lpfnWndProc = DefWindowProcA;
    windowClass.lpszClassName = "DialogManagerTestParent";
    RegisterClassExA(&windowClass);
    const HWND parent = CreateWindowExA(0, "DialogManagerTestParent", "", WS_OVERLAPPEDWINDOW, 0, 0,
                                        100, 100, nullptr, nullptr, nullptr, nullptr);
    HWND opened = nullptr;
    const INT_PTR result = run(
        [&](HWND dialog) {
            opened = dialog;
            EXPECT_FALSE(IsWindowEnabled(parent));
            EXPECT_TRUE(IsWindowVisible(dialog));
            char caption[16];
            GetWindowTextA(dialog, caption, sizeof caption);
            EXPECT_STREQ(caption, "Test");
            // The click on OK sends IDOK to testProcedure, which ends the dialog with 7.
            EXPECT_TRUE(DialogInputClick(GetDlgItem(dialog, IDOK)));
        },
        parent);
    EXPECT_EQ(result, 7);
    EXPECT_EQ(seen_.initParam, 1234);
    EXPECT_TRUE(IsWindowEnabled(parent));
    EXPECT_FALSE(IsWindow(opened));  // destroyed with its controls
    DestroyWindow(parent);
}

TEST_F(DialogManagerTest, CloseBoxAndEscapeAreCancelAndReturnIsTheDefaultButton) {
    const struct {
        std::function<BOOL(HWND)> input;
        INT_PTR result;
    } cases[] = {
        {[](HWND d) { return DialogInputClose(d); }, 8},
        {[](HWND d) { return DialogInputKey(d, VK_ESCAPE); }, 8},
        {[](HWND d) { return DialogInputKey(d, VK_RETURN); }, 7},
    };
    for (const auto& c : cases) {
        // Each case opens a fresh dialog; the close box and Escape reach IDCANCEL (8), Return
        // reaches the default push button IDOK (7).
        EXPECT_EQ(run([&](HWND dialog) { EXPECT_TRUE(c.input(dialog)); }), c.result);
    }
}

TEST_F(DialogManagerTest, GetDlgItemIntReadsWholeNumbersOnly) {
    const struct {
        const char* text;
        BOOL isSigned;
        UINT value;
        BOOL translated;
    } cases[] = {
        {"42", FALSE, 42, TRUE},
        {" 17 ", FALSE, 17, TRUE},
        {"-7", TRUE, static_cast<UINT>(-7), TRUE},
        {"-7", FALSE, 0, FALSE},
        {"abc", TRUE, 0, FALSE},
        {"", TRUE, 0, FALSE},
        {"-", TRUE, 0, FALSE},
        {"12x", TRUE, 0, FALSE},
        {"4294967295", FALSE, 4294967295u, TRUE},
        {"4294967296", FALSE, 0, FALSE},
        {"2147483647", TRUE, 2147483647u, TRUE},
        {"2147483648", TRUE, 0, FALSE},
        {"-2147483648", TRUE, 0x80000000u, TRUE},
    };
    run([&](HWND dialog) {
        for (const auto& c : cases) {
            SetDlgItemTextA(dialog, 11, c.text);
            // Starting from 2, neither TRUE nor FALSE, shows that GetDlgItemInt really wrote the
            // flag.
            BOOL translated = 2;
            EXPECT_EQ(GetDlgItemInt(dialog, 11, &translated, c.isSigned), c.value) << c.text;
            EXPECT_EQ(translated, c.translated) << c.text;
        }
        BOOL translated = 2;
        EXPECT_EQ(GetDlgItemInt(dialog, 999, &translated, TRUE), 0u);  // no such item
        EXPECT_FALSE(translated);
        SetDlgItemInt(dialog, 11, static_cast<UINT>(-5), TRUE);
        EXPECT_EQ(text(dialog, 11), "-5");
        SetDlgItemInt(dialog, 11, static_cast<UINT>(-5), FALSE);
        // Unsigned formatting prints the same bits as 2^32 - 5, which is 4294967291.
        EXPECT_EQ(text(dialog, 11), "4294967291");
        DialogInputKey(dialog, VK_ESCAPE);
    });
}

TEST_F(DialogManagerTest, EditsTakeTypingAndReportEveryChange) {
    run([&](HWND dialog) {
        const HWND number = GetDlgItem(dialog, 10);
        seen_.commands.clear();
        // The edit accepts the digits and refuses the letter, so the call reports FALSE while "42"
        // remains, with one EN_CHANGE for each accepted digit.
        EXPECT_FALSE(DialogInputType(number, "4a2"));  // the letter is refused
        EXPECT_EQ(text(dialog, 10), "42");
        EXPECT_EQ(seen_.commands,
                  (std::vector<std::pair<int, int>>{{10, EN_CHANGE}, {10, EN_CHANGE}}));
        EXPECT_TRUE(DialogInputType(number, "7"));  // typing replaces the whole text
        EXPECT_EQ(text(dialog, 10), "7");
        EXPECT_TRUE(DialogInputType(GetDlgItem(dialog, 11), "ab\bc"));
        // The backspace character removes the b typed just before it.
        EXPECT_EQ(text(dialog, 11), "ac");
        // The read-only edit refuses typing and keeps its template text.
        EXPECT_FALSE(DialogInputType(GetDlgItem(dialog, 12), "1"));  // read-only
        EXPECT_EQ(text(dialog, 12), "fixed");
        // Text set by the program is reported as a change too.
        seen_.commands.clear();
        SetDlgItemTextA(dialog, 10, "x");
        EXPECT_EQ(seen_.commands, (std::vector<std::pair<int, int>>{{10, EN_CHANGE}}));
        // A disabled edit takes no input.
        EnableWindow(number, FALSE);
        // Disabled after the program set "x", the edit keeps that text and reports the input as
        // refused.
        EXPECT_FALSE(DialogInputType(number, "1"));
        DialogInputKey(dialog, VK_ESCAPE);
    });
}

TEST_F(DialogManagerTest, EditsKeepACaretThatMovesByWholeCharacters) {
    struct Input {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    struct Case {
        const char* what;
        std::vector<Input> inputs;
        const char* text;
    };
    // "h", a two-byte "é", "llo": six bytes, the caret at the end.
    const Case cases[] = {
        {"typed at the end", {{WM_CHAR, '!', 0}}, "h\xC3\xA9llo!"},
        {"Backspace before the caret",
         {{WM_KEYDOWN, VK_LEFT, 0}, {WM_CHAR, VK_BACK, 0}},
         "h\xC3\xA9lo"},
        {"Delete takes a whole character",
         {{WM_KEYDOWN, VK_HOME, 0}, {WM_KEYDOWN, VK_RIGHT, 0}, {WM_KEYDOWN, VK_DELETE, 0}},
         "hllo"},
        {"Backspace takes a whole character",
         {{WM_KEYDOWN, VK_HOME, 0},
          {WM_KEYDOWN, VK_RIGHT, 0},
          {WM_KEYDOWN, VK_RIGHT, 0},
          {WM_CHAR, VK_BACK, 0}},
         "hllo"},
        {"the selection typed over", {{EM_SETSEL, 1, 3}, {WM_CHAR, 'e', 0}}, "hello"},
        {"a selection ends inside no character", {{EM_SETSEL, 2, 4}, {WM_CHAR, VK_BACK, 0}}, "hlo"},
        {"Left gives up the selection at its start",
         {{EM_SETSEL, 0, -1}, {WM_KEYDOWN, VK_LEFT, 0}, {WM_CHAR, 'x', 0}},
         "xh\xC3\xA9llo"},
        {"a click where no painting measured the text leaves the caret at the end",
         {{EM_SETSEL, 0, 0}, {WM_LBUTTONDOWN, 0, MAKELPARAM(1, 1)}, {WM_CHAR, '!', 0}},
         "h\xC3\xA9llo!"},
        {"Delete's character is no text", {{WM_CHAR, 0x7F, 0}}, "h\xC3\xA9llo"},
    };
    // The dialog stays in memory whatever display the environment names.
    const char* display = std::getenv("TAVRIN_DISPLAY");
    const bool hadDisplay = display != nullptr;
    const std::string shown = hadDisplay ? display : "";
    // Forcing the display off keeps painting from measuring text, which the click case depends on;
    // the previous value is restored at the end of the test.
    setenv("TAVRIN_DISPLAY", "off", 1);
    run([&](HWND dialog) {
        const HWND edit = GetDlgItem(dialog, 11);
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Setting the text places the caret after the last byte, the starting point every case
            // assumes.
            SetWindowTextA(edit, "h\xC3\xA9llo");
            for (const Input& input : c.inputs) {
                SendMessageA(edit, input.message, input.wParam, input.lParam);
            }
            EXPECT_EQ(text(dialog, 11), c.text);
        }
        SendMessageA(edit, EM_SETSEL, 0, -1);
        // EM_GETSEL packs the start in the low word and the end in the high word, both in bytes,
        // so selecting all of the six-byte text gives 0 and 6.
        EXPECT_EQ(SendMessageA(edit, EM_GETSEL, 0, 0), MAKELONG(0, 6));
        DialogInputKey(dialog, VK_ESCAPE);
    });
    hadDisplay ? setenv("TAVRIN_DISPLAY", shown.c_str(), 1) : unsetenv("TAVRIN_DISPLAY");
}

TEST_F(DialogManagerTest, TrackbarKeepsItsPositionInRange) {
    run([&](HWND dialog) {
        const HWND trackbar = GetDlgItem(dialog, 20);
        SendMessageA(trackbar, TBM_SETRANGEMAX, TRUE, 50);
        SendMessageA(trackbar, TBM_SETRANGEMIN, TRUE, -10);
        SendMessageA(trackbar, TBM_SETPOS, TRUE, 80);
        EXPECT_EQ(SendMessageA(trackbar, TBM_GETPOS, 0, 0), 50);
        SendMessageA(trackbar, TBM_SETPOS, TRUE, -40);
        EXPECT_EQ(SendMessageA(trackbar, TBM_GETPOS, 0, 0), -10);
        SendMessageA(trackbar, TBM_SETRANGEMIN, TRUE, 0);  // the position follows the range
        EXPECT_EQ(SendMessageA(trackbar, TBM_GETPOS, 0, 0), 0);
        // Sliding to 99 is clamped to the maximum 50, and that clamped value is what the dialog
        // sees with TB_THUMBTRACK.
        EXPECT_TRUE(DialogInputSlide(trackbar, 99));
        EXPECT_EQ(seen_.scrolls, std::vector<int>{50});
        // A key at either end of the 32-bit range stays at that end.
        SendMessageA(trackbar, TBM_SETRANGEMAX, TRUE, INT32_MAX);
        SendMessageA(trackbar, TBM_SETPOS, TRUE, INT32_MAX);
        // With both the position and the maximum at INT32_MAX, a key that would move further must
        // not overflow past it.
        EXPECT_TRUE(DialogInputKey(trackbar, VK_DOWN));
        EXPECT_EQ(SendMessageA(trackbar, TBM_GETPOS, 0, 0), INT32_MAX);
        SendMessageA(trackbar, TBM_SETRANGEMIN, TRUE, INT32_MIN);
        SendMessageA(trackbar, TBM_SETPOS, TRUE, INT32_MIN);
        EXPECT_TRUE(DialogInputKey(trackbar, VK_UP));
        EXPECT_EQ(SendMessageA(trackbar, TBM_GETPOS, 0, 0), INT32_MIN);
        DialogInputKey(dialog, VK_ESCAPE);
    });
}

TEST_F(DialogManagerTest, UpDownStepsItsBuddyWithinItsRange) {
    run([&](HWND dialog) {
        const HWND upDown = GetDlgItem(dialog, 21);
        // The 32-bit range takes its minimum, -2, from wParam and its maximum, 1000, from lParam.
        SendMessageA(upDown, UDM_SETRANGE32, static_cast<WPARAM>(-2), 1000);
        // The 16-bit position 0xFFFF is read as a signed -1, which lies inside the range -2 to
        // 1000.
        SendMessageA(upDown, UDM_SETPOS, 0, MAKELPARAM(static_cast<WORD>(-1), 0));
        EXPECT_EQ(SendMessageA(upDown, UDM_GETPOS32, 0, 0), -1);
        SendMessageA(upDown, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 10)), 0);
        SetDlgItemTextA(dialog, 10, "998");
        EXPECT_TRUE(DialogInputKey(GetDlgItem(dialog, 10), VK_UP));  // through the buddy
        EXPECT_EQ(text(dialog, 10), "999");
        EXPECT_TRUE(DialogInputKey(upDown, VK_UP));
        // Starting from 999, the first step reaches the maximum 1000 and the second is held there,
        // so the buddy still reads 1000.
        EXPECT_TRUE(DialogInputKey(upDown, VK_UP));
        EXPECT_EQ(text(dialog, 10), "1000");
        // A step at either end of the 32-bit range stays at that end.
        SendMessageA(upDown, UDM_SETRANGE32, static_cast<WPARAM>(INT32_MIN), INT32_MAX);
        SendMessageA(upDown, UDM_SETPOS32, 0, INT32_MAX);
        EXPECT_TRUE(DialogInputKey(upDown, VK_UP));
        EXPECT_EQ(SendMessageA(upDown, UDM_GETPOS32, 0, 0), INT32_MAX);
        SendMessageA(upDown, UDM_SETPOS32, 0, INT32_MIN);
        EXPECT_TRUE(DialogInputKey(upDown, VK_DOWN));
        EXPECT_EQ(SendMessageA(upDown, UDM_GETPOS32, 0, 0), INT32_MIN);
        // Without UDS_NOTHOUSANDS the number is grouped.
        const HWND grouped = GetDlgItem(dialog, 22);
        SendMessageA(grouped, UDM_SETRANGE32, 0, 5000);
        SendMessageA(grouped, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetDlgItem(dialog, 11)), 0);
        SetDlgItemTextA(dialog, 11, "1233");
        DialogInputKey(grouped, VK_UP);
        // The up-down reads 1233 from its buddy, steps to 1234 and, lacking UDS_NOTHOUSANDS,
        // writes it back with a separator.
        EXPECT_EQ(text(dialog, 11), "1,234");
        DialogInputKey(dialog, VK_ESCAPE);
    });
}

TEST_F(DialogManagerTest, DropDownListKeepsInsertedOrderAndSelection) {
    run([&](HWND dialog) {
        const HWND list = GetDlgItem(dialog, 30);
        const auto insert = [&](int at, const char* line) {
            return SendMessageA(list, CB_INSERTSTRING, static_cast<WPARAM>(at),
                                reinterpret_cast<LPARAM>(line));
        };
        EXPECT_EQ(insert(0, "zeta"), 0);
        // CB_INSERTSTRING places lines where asked even under CBS_SORT.
        EXPECT_EQ(insert(1, "alpha"), 1);  // no sorting for inserted lines
        // Only indexes up to the current count, 2 here, are accepted, so 5 is refused.
        EXPECT_EQ(insert(5, "beyond"), CB_ERR);
        EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, 1, 0), 1);
        EXPECT_EQ(insert(0, "first"), 0);
        // Inserting before the selected line shifts the selection down with it, from 1 to 2.
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), 2);  // still "alpha"
        // Deleting returns the number of lines left, and removing the selected line leaves nothing
        // selected.
        EXPECT_EQ(SendMessageA(list, CB_DELETESTRING, 2, 0), 2);
        EXPECT_EQ(SendMessageA(list, CB_GETCURSEL, 0, 0), CB_ERR);
        EXPECT_EQ(SendMessageA(list, CB_SETCURSEL, 9, 0), CB_ERR);
        seen_.commands.clear();
        EXPECT_TRUE(DialogInputPick(list, 1));
        EXPECT_FALSE(DialogInputPick(list, 2));
        EXPECT_EQ(seen_.commands, (std::vector<std::pair<int, int>>{{30, CBN_SELCHANGE}}));
        char line[16];
        SendMessageA(list, CB_GETLBTEXT, 1, reinterpret_cast<LPARAM>(line));
        // After the inserts and the delete, the lines are "first" and "zeta".
        EXPECT_STREQ(line, "zeta");
        DialogInputKey(dialog, VK_ESCAPE);
    });
}

TEST_F(DialogManagerTest, CheckBoxesToggleAndRadioButtonsStayInTheirGroup) {
    run([&](HWND dialog) {
        DialogInputClick(GetDlgItem(dialog, 40));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 40), BST_CHECKED);
        DialogInputClick(GetDlgItem(dialog, 40));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 40), BST_UNCHECKED);
        CheckDlgButton(dialog, 43, BST_CHECKED);
        // WS_GROUP on 41 starts a group holding 41 and 42, and WS_GROUP on 43 starts another, so
        // clicking 41 and then 42 leaves 43 checked.
        DialogInputClick(GetDlgItem(dialog, 41));
        DialogInputClick(GetDlgItem(dialog, 42));
        EXPECT_EQ(IsDlgButtonChecked(dialog, 41), BST_UNCHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 42), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(dialog, 43), BST_CHECKED);  // another group
        DialogInputKey(dialog, VK_ESCAPE);
    });
}

TEST_F(DialogManagerTest, TabControlSelectsItsFirstTabAndReportsChanges) {
    run([&](HWND dialog) {
        const HWND tabs = GetDlgItem(dialog, 50);
        // An empty tab control has no selection, and inserting the first tab selects it.
        EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), -1);
        TCITEMA item{};
        item.mask = TCIF_TEXT;
        item.pszText = const_cast<char*>("One");
        EXPECT_EQ(SendMessageA(tabs, TCM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item)), 0);
        EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
        item.pszText = const_cast<char*>("Two");
        SendMessageA(tabs, TCM_INSERTITEMA, 1, reinterpret_cast<LPARAM>(&item));
        EXPECT_TRUE(DialogInputPick(tabs, 1));
        EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
        // Picking a tab notifies the dialog twice, first TCN_SELCHANGING and then TCN_SELCHANGE.
        EXPECT_EQ(seen_.notifications, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
        // Only tabs 0 and 1 exist, so index 2 is refused.
        EXPECT_FALSE(DialogInputPick(tabs, 2));
        DialogInputKey(dialog, VK_ESCAPE);
    });
}

TEST_F(DialogManagerTest, SentMessagesReachTheDialogFromAnotherThread) {
    run([&](HWND dialog) {
        const HWND edit = GetDlgItem(dialog, 11);
        std::atomic<BOOL> done{FALSE};
        // SetDlgItemInt sent from another thread blocks until the dialog's thread handles it, then
        // stores its result in done.
        std::thread sender([&] { done = SetDlgItemInt(dialog, 11, 55, TRUE); });
        // Delivered while this thread reads its queue.
        MSG msg;
        while (!done) {
            // Peeking, even with PM_NOREMOVE, lets this thread handle messages sent to its
            // windows, which is what lets the sender return.
            PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        }
        sender.join();
        EXPECT_EQ(text(dialog, 11), "55");
        EXPECT_TRUE(IsWindow(edit));
        DialogInputKey(dialog, VK_ESCAPE);
    });
}

TEST_F(DialogManagerTest, SendingToAThreadThatDoesNotReadGivesUpUndelivered) {
    run([&](HWND dialog) {
        LRESULT result = 0;
        bool delivered = true;
        std::thread sender([&] {
            // The last argument bounds the wait; with no one reading, the call gives up and
            // returns false, leaving result unset.
            delivered = tavrin::platform::sendMessage(GetDlgItem(dialog, 11), WM_SETTEXT, 0,
                                                      reinterpret_cast<LPARAM>("late"), result, 50);
        });
        sender.join();  // this thread reads nothing meanwhile
        EXPECT_FALSE(delivered);
        MSG msg;
        PeekMessageA(&msg, nullptr, 0, 0, PM_NOREMOVE);
        // After a failed send the message is withdrawn, so this thread's later peek does not
        // deliver it and the edit stays empty.
        EXPECT_EQ(text(dialog, 11), "");  // withdrawn, never delivered
        DialogInputKey(dialog, VK_ESCAPE);
    });
}

TEST_F(DialogManagerTest, SendingToAWindowThatIsDestroyedReturnsAtOnce) {
    HWND edit = nullptr;
    std::atomic<bool> sent{false};
    std::chrono::steady_clock::duration waited{};
    std::thread sender;
    run([&](HWND dialog) {
        edit = GetDlgItem(dialog, 11);
        sender = std::thread([&] {
            const auto start = std::chrono::steady_clock::now();
            // Set before the send so the dialog thread knows the sender has started; the send then
            // waits for this thread to read its queue.
            sent = true;
            SetDlgItemTextA(dialog, 11, "x");
            waited = std::chrono::steady_clock::now() - start;
        });
        while (!sent) {
            std::this_thread::yield();
        }
        std::this_thread::sleep_for(20ms);  // the message waits in this thread's queue
        EndDialog(dialog, 3);               // and the dialog goes before reading it
    });
    // The sender is joined only after run() returns, once the dialog and its edit are gone.
    sender.join();
    // Destroying the target window must release the blocked sender promptly instead of leaving it
    // waiting.
    EXPECT_LT(waited, 500ms);
    EXPECT_FALSE(IsWindow(edit));
}

TEST(SystemLanguage, JapaneseLocalesSelect1041) {
    const struct {
        const char* lcAll;
        const char* lcMessages;
        const char* lang;
        LANGID expected;
    } cases[] = {
        {"ja_JP.UTF-8", nullptr, nullptr, 1041}, {nullptr, "ja_JP", nullptr, 1041},
        {nullptr, nullptr, "ja_JP.eucJP", 1041}, {"en_US.UTF-8", nullptr, "ja_JP", 1033},
        {nullptr, nullptr, "de_DE", 1033},       {nullptr, nullptr, nullptr, 1033},
    };
    const char* names[] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    std::string saved[3];
    bool had[3];
    // The three variables are saved here and restored at the end, so the test leaves the
    // environment as it found it.
    for (int i = 0; i < 3; ++i) {
        const char* value = std::getenv(names[i]);
        had[i] = value != nullptr;
        saved[i] = had[i] ? value : "";
    }
    for (const auto& c : cases) {
        const char* values[] = {c.lcAll, c.lcMessages, c.lang};
        for (int i = 0; i < 3; ++i) {
            // A null entry means the variable is unset for that case, not set to an empty value.
            values[i] != nullptr ? setenv(names[i], values[i], 1) : unsetenv(names[i]);
        }
        EXPECT_EQ(GetSystemDefaultLangID(), c.expected)
            << (c.lcAll ? c.lcAll : "-") << " " << (c.lcMessages ? c.lcMessages : "-") << " "
            << (c.lang ? c.lang : "-");
    }
    for (int i = 0; i < 3; ++i) {
        had[i] ? setenv(names[i], saved[i].c_str(), 1) : unsetenv(names[i]);
    }
}

}  // namespace
