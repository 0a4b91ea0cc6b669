// The application thread changes every setting, reads frames and starts and
// stops the stream while the capture and reading threads run. Run under the
// thread sanitizer, this shows that nothing they share is touched unguarded;
// anywhere, it shows that nothing hangs or leaks.
#include <gtest/gtest.h>

#include <vector>

#include "device/camera_device_730qv.h"
#include "session/session_fixture.h"

namespace tavrin::testing {
namespace {

class SessionStress : public SessionTest {
  protected:
    // The simulated camera needs no settling time after a start.
    void SetUp() override { device::CameraDevice730QV::setSensorSettleDelays(0, 0); }
    void TearDown() override {
        SessionTest::TearDown();
        device::CameraDevice730QV::setSensorSettleDelays(device::CameraDevice730QV::kStartSettleMs,
                                                         device::CameraDevice730QV::kRenewDelayMs);
    }
};

TEST_F(SessionStress, ChangesWhileStreamingAndAThousandStartsAndStops) {
    // A small window of the sensor keeps each frame's processing short, so a
    // stop waits little for the frame in progress.
    storeValue(kSettingsKey, "Size", 0);
    storeValue(std::string(kSettingsKey) + "\\Size_00", "EH", 160);
    storeValue(std::string(kSettingsKey) + "\\Size_00", "EV", 120);
    attachCamera(stillCamera(sim::SimulatedCamera::Pacing::Immediate));
    open();
    ASSERT_EQ(Tavrin_Width(handle_), 160);
    Tavrin_SetWaitTime(handle_, 0);
    std::vector<uint8_t> buffer(656 * 8 * 494);
    const auto size = static_cast<int32_t>(buffer.size());
    int framesTaken = 0;
    for (int round = 0; round < 1000; ++round) {
        ASSERT_EQ(Tavrin_StartPreview(handle_), 1) << round;
        const int32_t value = round % 7;
        for (int32_t id = 1; id <= 27; ++id) {
            // The sensor writes pause the reading thread: a few rounds suffice.
            if ((id == 13 || id == 18) && round % 25 != 0) {
                continue;
            }
            Tavrin_SetFilterValue(handle_, id, value);
        }
        Tavrin_SetMirrorH(handle_, round % 2);
        Tavrin_SetMirrorV(handle_, (round / 2) % 2);
        Tavrin_SetAutoIris(handle_, round % 3);
        Tavrin_SetColorMode(handle_, 8 << (round % 4));
        Tavrin_SetWaitTime(handle_, round % 2);
        framesTaken += Tavrin_GetImage(handle_, buffer.data(), size, round % 2);
        if (round % 100 == 0) {
            Tavrin_SetBayerGainAuto(handle_, 1);
            Tavrin_SetGrayMode(handle_, round % 3);
        }
        ASSERT_EQ(Tavrin_StopPreview(handle_), 1) << round;
        while (Tavrin_GetLastError(handle_) != 0) {
        }
    }
    // A last stream runs until it has delivered a frame for certain.
    Tavrin_SetFilterValue(handle_, 18, 3);
    ASSERT_EQ(Tavrin_StartPreview(handle_), 1);
    for (int i = 0; i < 100000 && framesTaken == 0; ++i) {
        framesTaken += Tavrin_GetImage(handle_, buffer.data(), size, 1);
        Tavrin_SetGamma(handle_, 50 + i % 100);
    }
    EXPECT_GT(framesTaken, 0);
    EXPECT_EQ(Tavrin_Release(handle_), 1);
    handle_ = 0;
}

}  // namespace
}  // namespace tavrin::testing
