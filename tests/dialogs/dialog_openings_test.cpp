// What every settings dialog asks before it opens: a session without a
// device gets code 1 and no dialog, and a second opening while the dialog is
// up is refused the same way and touches nothing of its session.
#include <gtest/gtest.h>

#include "dialog_fixture.h"
#include "dialogs/settings_dialogs.h"

namespace tavrin::testing {
namespace {

struct Opening {
    const char* name;
    int (*run)(dialogs::DialogHost& host, HWND parent);
    int closingButton;
};

constexpr Opening kOpenings[] = {
    {"Format", dialogs::runCameraDialog, IDCANCEL},
    {"Filter", dialogs::runImageDialog, IDOK},
    {"Analog", dialogs::runAnalogDialog, IDOK},
};

class DialogOpenings : public DialogTest, public ::testing::WithParamInterface<Opening> {};

TEST_P(DialogOpenings, NeedsADeviceAndOpensOnceAtATime) {
    const Opening& opening = GetParam();
    FakeHost deviceless(nullptr);
    EXPECT_EQ(opening.run(deviceless, nullptr), 0);
    EXPECT_EQ(deviceless.codes, std::vector<int32_t>{1});

    FakeHost second(&device_);
    DialogScript script([&](HWND dialog) {
        EXPECT_EQ(opening.run(second, nullptr), 0);
        DialogInputClick(GetDlgItem(dialog, opening.closingButton));
    });
    EXPECT_EQ(opening.run(host_, nullptr), 1);
    EXPECT_TRUE(script.ran());
    EXPECT_EQ(second.codes, std::vector<int32_t>{1});
    EXPECT_TRUE(second.calls.empty());
    EXPECT_TRUE(host_.codes.empty());
}

INSTANTIATE_TEST_SUITE_P(SettingsDialogs, DialogOpenings, ::testing::ValuesIn(kOpenings),
                         [](const ::testing::TestParamInfo<Opening>& info) {
                             return std::string(info.param.name);
                         });

}  // namespace
}  // namespace tavrin::testing
