// The camera format dialog driven as a person would, in both languages.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialogs/settings_dialogs.h"
#include "settings/settings_store.h"

namespace tavrin::testing {
namespace {

using settings::FormatTable;
using settings::SettingsStore;
using settings::SizeEntry;

// Expected texts for one locale: colours lists the six colour mode lines in combo order, custom is
// the last line of the size list, and clock is the only line of the clock list.
struct Language {
    const char* locale;
    const char* caption;
    const char* tab;
    std::vector<std::string> colours;
    const char* custom;
    const char* clock;
};

const Language kEnglish{"en_US.UTF-8",
                        "Property",
                        "Stream Format",
                        {"Monochrome 8bit", "Monochrome 10bit *", "Color 24bit", "Color 32bit",
                         "Color 48bit *", "Color 64bit *"},
                        "Custom",
                        "Nomal"};
const Language kJapanese{"ja_JP.UTF-8",
                         "プロパティ",
                         "ストリーム形式",
                         {"白黒 8bit", "白黒 10bit ※", "カラー 24bit", "カラー 32bit",
                          "カラー 48bit ※", "カラー 64bit ※"},
                         "カスタム",
                         "標準"};

// Loads the stored format table and records a non-fatal failure if the load fails, returning
// whatever the table then holds; tests call it after the dialog closes, or inside the step to see
// what Apply has already written.
FormatTable storedTable() {
    FormatTable table;
    EXPECT_TRUE(SettingsStore::loadFormatTable(table));
    return table;
}

// What Tavrin_Initialize leaves on a first run: the defaults written.
void firstRun() {
    // The entry read back is discarded; the call is made only so that the store holds the
    // first-run defaults, which the dialog then shows as the single size 656 x 494 with colour
    // index 2.
    SizeEntry entry;
    SettingsStore::loadFormatGeometry(entry);
}

// The locale is a member, so LC_ALL is set after the base fixture's members are built and before
// any dialog opens, and it is restored when the fixture is destroyed.
class FormatDialogTest : public DialogTest, public ::testing::WithParamInterface<Language> {
  protected:
    ScopedLanguage language_{GetParam().locale};
};

TEST_P(FormatDialogTest, FirstRunShowsTheStoredDefaultsWithOnlyColourAndWaitTimeEditable) {
    const Language& language = GetParam();
    firstRun();
    DialogScript script([&](HWND dialog) {
        EXPECT_EQ(windowCaption(dialog), language.caption);
        EXPECT_EQ(tabTexts(GetDlgItem(dialog, 1001)), std::vector<std::string>{language.tab});
        EXPECT_EQ(comboLines(dialog, 1009), language.colours);
        EXPECT_EQ(SendDlgItemMessageA(dialog, 1009, CB_GETCURSEL, 0, 0), 2);
        EXPECT_EQ(comboLines(dialog, 1010),
                  (std::vector<std::string>{"656 x 494", language.custom}));
        EXPECT_EQ(SendDlgItemMessageA(dialog, 1010, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(comboLines(dialog, 1012), std::vector<std::string>{"1/1"});
        EXPECT_EQ(comboLines(dialog, 1014), std::vector<std::string>{language.clock});
        // The seven edits 1039 to 1045 in id order; 1045 is the wait-time edit that the other
        // tests type into.
        const std::vector<std::string> edits{"656", "494", "656", "494", "0", "0", "10"};
        for (int id = 1039; id <= 1045; ++id) {
            EXPECT_EQ(itemText(dialog, id), edits[static_cast<size_t>(id - 1039)]) << id;
        }
        // Every listed control is disabled, including 1002, the Apply button, which the next test
        // sees turn on only after a change.
        for (int id : {1002, 1010, 1012, 1014, 1039, 1040, 1041, 1042, 1043, 1044}) {
            EXPECT_FALSE(enabled(dialog, id)) << id;
        }
        EXPECT_TRUE(enabled(dialog, 1009));
        EXPECT_TRUE(enabled(dialog, 1045));
        // A disabled list takes no input.
        EXPECT_FALSE(DialogInputPick(GetDlgItem(dialog, 1010), 1));
        DialogInputClick(GetDlgItem(dialog, IDCANCEL));
    });
    // Cancel also returns 1, and because the host is stopped no stop, reload or restart is
    // recorded.
    EXPECT_EQ(dialogs::runCameraDialog(host_, nullptr), 1);
    EXPECT_TRUE(script.ran());
    EXPECT_TRUE(host_.calls.empty());
}

TEST_P(FormatDialogTest, OkWithoutStoredSizesAddsNoEmptyEntry) {
    const Language& language = GetParam();
    DialogScript script([&](HWND dialog) {
        EXPECT_EQ(comboLines(dialog, 1010), std::vector<std::string>{language.custom});
        EXPECT_EQ(SendDlgItemMessageA(dialog, 1010, CB_GETCURSEL, 0, 0), 0);
        EXPECT_EQ(SendDlgItemMessageA(dialog, 1009, CB_GETCURSEL, 0, 0), 0);  // the defaults
        DialogInputClick(GetDlgItem(dialog, IDOK));
    });
    // Without firstRun the store has no sizes, so the size list holds only Custom, at index 0.
    EXPECT_EQ(dialogs::runCameraDialog(host_, nullptr), 1);
    // "Custom" shows an empty size, which would leave the camera without
    // frames: it is not added, and the session keeps its default size.
    const FormatTable table = storedTable();
    EXPECT_TRUE(table.sizes.empty());
    EXPECT_EQ(table.selectedSize, 0);
    EXPECT_EQ(table.modes, (settings::FormatModes{0, 0, 10, 0}));
    // OK on a stopped host reloads the format settings but restarts nothing.
    EXPECT_EQ(host_.calls, std::vector<std::string>{"reload"});
}

// Opening the dialog while streaming stops it first. Apply stores colour 3 and wait 25 at once and
// disables itself again. The later Cancel leaves those stored values, restarts preview, and does
// not reload.
TEST_P(FormatDialogTest, ApplyThenCancelKeepsTheRegistryAndRestartsWithoutReload) {
    firstRun();
    host_.state = dialogs::kStateStreaming;
    DialogScript script([&](HWND dialog) {
        EXPECT_EQ(host_.calls, std::vector<std::string>{"stop"});  // stopped before it opened
        EXPECT_TRUE(DialogInputPick(GetDlgItem(dialog, 1009), 3));
        EXPECT_TRUE(enabled(dialog, 1002));
        EXPECT_TRUE(DialogInputType(GetDlgItem(dialog, 1045), "25"));
        EXPECT_TRUE(DialogInputClick(GetDlgItem(dialog, 1002)));
        EXPECT_FALSE(enabled(dialog, 1002));
        const FormatTable applied = storedTable();
        EXPECT_EQ(applied.modes.colorIndex, 3);
        EXPECT_EQ(applied.modes.waitTime, 25);
        DialogInputClick(GetDlgItem(dialog, IDCANCEL));
    });
    EXPECT_EQ(dialogs::runCameraDialog(host_, nullptr), 1);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"stop", "start"}));
    const FormatTable table = storedTable();
    EXPECT_EQ(table.modes.colorIndex, 3);
    EXPECT_EQ(table.modes.waitTime, 25);
    ASSERT_EQ(table.sizes.size(), 1u);
    // The table still holds only the first-run size, equal to a default-constructed SizeEntry.
    EXPECT_EQ(table.sizes[0], SizeEntry{});
}

// From capture state, OK gives the order stop, reload, capture: the reload comes before the
// restart.
TEST_P(FormatDialogTest, OkReloadsBeforeRestartingACapture) {
    firstRun();
    host_.state = dialogs::kStateCapture;
    DialogScript script([&](HWND dialog) {
        DialogInputPick(GetDlgItem(dialog, 1009), 0);
        DialogInputKey(dialog, VK_RETURN);  // the default button
    });
    EXPECT_EQ(dialogs::runCameraDialog(host_, nullptr), 1);
    EXPECT_EQ(host_.calls, (std::vector<std::string>{"stop", "reload", "capture"}));
    EXPECT_EQ(storedTable().modes.colorIndex, 0);
}

// Any wait-time text that does not parse as a number is stored as 0.
TEST_P(FormatDialogTest, WaitTimeThatIsNotANumberIsStoredAsZero) {
    firstRun();
    DialogScript script([&](HWND dialog) {
        DialogInputType(GetDlgItem(dialog, 1045), "abc");
        DialogInputClick(GetDlgItem(dialog, IDOK));
    });
    dialogs::runCameraDialog(host_, nullptr);
    EXPECT_EQ(storedTable().modes.waitTime, 0);
}

// Closing the window acts as Cancel: the pick of colour 5 is dropped, the stored colour stays the
// first-run 2, and no calls are recorded.
TEST_P(FormatDialogTest, ClosingTheDialogIsCancel) {
    firstRun();
    DialogScript script([&](HWND dialog) {
        DialogInputPick(GetDlgItem(dialog, 1009), 5);
        DialogInputClose(dialog);
    });
    EXPECT_EQ(dialogs::runCameraDialog(host_, nullptr), 1);
    EXPECT_TRUE(host_.calls.empty());
    EXPECT_EQ(storedTable().modes.colorIndex, 2);
}

// Names each instance by the first two letters of its locale, so "en_US.UTF-8" becomes "en".
INSTANTIATE_TEST_SUITE_P(Languages, FormatDialogTest, ::testing::Values(kEnglish, kJapanese),
                         [](const auto& info) {
                             return std::string(info.param.locale).substr(0, 2);
                         });

// The table is filled to kMaxSizes entries and its selection is Custom, one past the last entry.
// The size and selection checks expect 100. OK must append no custom size, yet it still saves the
// wait time.
TEST_F(DialogTest, FormatDialogRefusesAFullTableInsteadOfWritingPastIt) {
    FormatTable full;
    full.sizes.assign(FormatTable::kMaxSizes, SizeEntry{});
    // Marks the last entry so that the later check can tell that it was not overwritten.
    full.sizes[99].width = 320;
    full.selectedSize = FormatTable::kMaxSizes;  // "Custom"
    ASSERT_TRUE(SettingsStore::saveFormatTable(full));
    DialogScript script([&](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessageA(dialog, 1010, CB_GETCURSEL, 0, 0), 100);
        DialogInputType(GetDlgItem(dialog, 1045), "30");
        DialogInputClick(GetDlgItem(dialog, IDOK));
    });
    EXPECT_EQ(dialogs::runCameraDialog(host_, nullptr), 1);
    const FormatTable table = storedTable();
    EXPECT_EQ(table.sizes.size(), 100u);
    EXPECT_EQ(table.sizes[99].width, 320);
    EXPECT_EQ(table.modes.waitTime, 30);  // the rest is still saved
}

// The stored selection, 5, lies past the two-entry table, so the size list shows no selection
// (CB_ERR). OK then stores the sizes and the selection unchanged.
TEST_F(DialogTest, FormatDialogKeepsAStoredSelectionPastTheTable) {
    FormatTable table;
    table.sizes = {SizeEntry{}, SizeEntry{700, 500, 640, 480, 8, 4, 10}};
    table.selectedSize = 5;
    ASSERT_TRUE(SettingsStore::saveFormatTable(table));
    DialogScript script([&](HWND dialog) {
        EXPECT_EQ(SendDlgItemMessageA(dialog, 1010, CB_GETCURSEL, 0, 0), CB_ERR);
        DialogInputClick(GetDlgItem(dialog, IDOK));
    });
    dialogs::runCameraDialog(host_, nullptr);
    const FormatTable stored = storedTable();
    EXPECT_EQ(stored.sizes, table.sizes);
    EXPECT_EQ(stored.selectedSize, 5);
}

}  // namespace
}  // namespace tavrin::testing
