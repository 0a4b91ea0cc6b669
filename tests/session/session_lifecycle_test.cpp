// Opening and closing a session: first-run settings, stored geometry, and
// the frame-format operations.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/registry/registry.h"
#include "session/session_fixture.h"

namespace tavrin::testing {
namespace {

using SessionLifecycle = SessionTest;

TEST_F(SessionLifecycle, FirstRunQueuesTwelveAndUsesTheDefaults) {
    attachCamera();
    open();
    // With nothing stored, opening queues 12 once.
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{12});
    EXPECT_EQ(Tavrin_Width(handle_), 656);
    EXPECT_EQ(Tavrin_Height(handle_), 494);
    EXPECT_EQ(Tavrin_GetColorMode(handle_), 24);
    EXPECT_EQ(Tavrin_GetWaitTime(handle_), 10);
    // The stored gain and exposure reach the sensor.
    EXPECT_EQ((*camera_)->globalGain(), 100);
    EXPECT_EQ((*camera_)->exposure(), 3);
}

TEST_F(SessionLifecycle, StoredGeometryOutsideTheSensorOrEmptyIsReplaced) {
    attachCamera();
    // A width of 700 exceeds the 656-wide sensor; a width or height of 0 leaves the window empty.
    for (const auto& [name, value] : {std::pair{"EH", 700}, {"EH", 0}, {"EV", 0}}) {
        SCOPED_TRACE(name + std::string(" ") + std::to_string(value));
        storeValue(kSettingsKey, "Size", 0);
        storeValue(std::string(kSettingsKey) + "\\Size_00", "EH", 656);
        storeValue(std::string(kSettingsKey) + "\\Size_00", "EV", 494);
        // A valid 656 by 494 is stored first, and then one of its values is overwritten with the
        // bad one.
        storeValue(std::string(kSettingsKey) + "\\Size_00", name, value);
        open();
        // Each bad geometry queues 7 and falls back to the full 656 by 494 sensor.
        EXPECT_EQ(takeErrors(), std::vector<int32_t>{7});
        EXPECT_EQ(Tavrin_Width(handle_), 656);
        EXPECT_EQ(Tavrin_Height(handle_), 494);
        std::vector<uint8_t> frame(656 * 3 * 494);
        EXPECT_EQ(Tavrin_SnapShot(handle_, frame.data(), static_cast<int32_t>(frame.size()), 1), 1);
        // Released each round so the next open reads the stored values again.
        Tavrin_Release(handle_);
        handle_ = 0;
    }
}

TEST_F(SessionLifecycle, SubSamplingThatLeavesNoPixelFailsThePreparation) {
    storeValue(kSettingsKey, "Size", 0);
    storeValue(std::string(kSettingsKey) + "\\Size_00", "EH", 3);
    // A window 3 pixels wide with SubSample 2 leaves no pixel, so opening succeeds but preparing a
    // stream fails with 7.
    storeValue(kSettingsKey, "SubSample", 2);
    attachCamera();
    open();
    clearErrors();
    EXPECT_EQ(Tavrin_StartPreview(handle_), 0);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{7});
}

TEST_F(SessionLifecycle, StoredColourModeOutsideTheTableIsReplaced) {
    // 9 is not among the accepted colour modes, so opening falls back to 24 bits.
    storeValue(kSettingsKey, "Color", 9);
    attachCamera();
    open();
    EXPECT_EQ(Tavrin_GetColorMode(handle_), 24);
}

TEST_F(SessionLifecycle, StoredSubSampleOutsideTheTableFailsEveryPreparation) {
    storeValue(kSettingsKey, "SubSample", 3);
    attachCamera();
    open();
    clearErrors();
    EXPECT_EQ(Tavrin_StartPreview(handle_), 0);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{7});
    EXPECT_EQ(Tavrin_SnapShot(handle_, nullptr, 0, 1), 0);
    // The snapshot queues 1 as well as the 7 from its failed preparation.
    EXPECT_EQ(takeErrors(), (std::vector<int32_t>{1, 7}));
}

TEST_F(SessionLifecycle, ReleaseSavesTheAnalogFilterAndGraySettings) {
    attachCamera();
    open();
    ASSERT_EQ(Tavrin_SetGlobalGain(handle_, 300), 1);
    ASSERT_EQ(Tavrin_SetGamma(handle_, 50), 1);
    Tavrin_Release(handle_);
    handle_ = 0;
    open();
    int32_t ok = 0;
    EXPECT_EQ(Tavrin_GetGlobalGain(handle_, &ok), 300);
    EXPECT_EQ(Tavrin_GetColorGainGreen1(handle_, &ok), 0);  // refused id
    EXPECT_EQ(Tavrin_GetGamma(handle_, &ok), 50);
    // The gain stored at release is written to the sensor when the session opens again.
    EXPECT_EQ((*camera_)->globalGain(), 300);
}

TEST_F(SessionLifecycle, ColourModeAndWaitTimeSetters) {
    attachCamera();
    open();
    clearErrors();
    for (int bits : {8, 16, 24, 32, 48, 64}) {
        EXPECT_EQ(Tavrin_SetColorMode(handle_, bits), 1);
        EXPECT_EQ(Tavrin_GetColorMode(handle_), bits);
    }
    // 12 is refused with 9, and the last accepted mode, 64, stays.
    EXPECT_EQ(Tavrin_SetColorMode(handle_, 12), 0);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{9});
    EXPECT_EQ(Tavrin_GetColorMode(handle_), 64);

    EXPECT_EQ(Tavrin_SetWaitTime(handle_, 25), 1);
    // -1 is refused without queuing any code, and 25 stays.
    EXPECT_EQ(Tavrin_SetWaitTime(handle_, -1), 0);
    EXPECT_EQ(Tavrin_GetWaitTime(handle_), 25);
    EXPECT_TRUE(takeErrors().empty());
}

TEST_F(SessionLifecycle, CloseOnAStoppedSessionChangesNothing) {
    attachCamera();
    open();
    clearErrors();
    EXPECT_EQ(Tavrin_Close(handle_), 1);
    EXPECT_TRUE(takeErrors().empty());
    // Closing a stopped session leaves it able to take shots.
    EXPECT_EQ(Tavrin_SnapShot(handle_, nullptr, 0, 1), 1);
}

TEST_F(SessionLifecycle, WithoutACameraFramesFailWithSelection) {
    // No camera is attached, yet the session opens; frame operations then fail with 2, and a
    // snapshot also queues 1.
    open();
    clearErrors();
    EXPECT_EQ(Tavrin_StartPreview(handle_), 0);
    EXPECT_EQ(takeErrors(), std::vector<int32_t>{2});
    EXPECT_EQ(Tavrin_SnapShot(handle_, nullptr, 0, 1), 0);
    EXPECT_EQ(takeErrors(), (std::vector<int32_t>{1, 2}));
}

TEST_F(SessionLifecycle, UnknownHandleResultsOfTheFrameExports) {
    // A handle never issued: the getters return -1, Tavrin_Width returns 0, and the other
    // operations return 0.
    const TavrinCamera unknown = 0x12345;
    EXPECT_EQ(Tavrin_GetColorMode(unknown), -1);
    EXPECT_EQ(Tavrin_GetWaitTime(unknown), -1);
    EXPECT_EQ(Tavrin_Width(unknown), 0);
    EXPECT_EQ(Tavrin_StartPreview(unknown), 0);
    EXPECT_EQ(Tavrin_Close(unknown), 0);
}

}  // namespace
}  // namespace tavrin::testing
