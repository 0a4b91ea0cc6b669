// The device, parameter and sensor-control exports seen by an application,
// with scripted disks in place of cameras.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "TavrinSdk.h"
#include "device/fake_disk.h"
#include "support/isolated_environment.h"

namespace tavrin::device {
namespace {

using testing::FakeDisk;
using testing::FakeDrives;
using testing::head;

// Error notifications posted to the calling thread's own queue (a session
// opened without a notification window posts its post-only reports there).
std::vector<LPARAM> postedErrors() {
    // Removes every message waiting on this thread and keeps only the lParam of error
    // notifications, in arrival order. Each call therefore also empties the queue for the next
    // check.
    std::vector<LPARAM> codes;
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == TAVRIN_MSG_ERROR) {
            codes.push_back(msg.lParam);
        }
    }
    return codes;
}

class ExportsTest : public ::testing::Test {
  protected:
    // Attaches disks numbered 1 up to cameras before initializing, so the session finds them when
    // it opens.
    void open(int cameras) {
        for (int i = 0; i < cameras; ++i) {
            disks_.push_back(drives_.attach(i + 1));
        }
        camera_ = Tavrin_Initialize(nullptr);
        ASSERT_NE(camera_, 0u);
        // Pops the error queue until it reports 0, so codes raised while opening never reach the
        // test's lastError checks.
        while (Tavrin_GetLastError(camera_) != 0) {
        }
        // Called only to drop the notifications posted while opening.
        postedErrors();
        for (auto& disk : disks_) {
            // Clearing the logs leaves each disk's commands() holding only what the test itself
            // causes.
            disk->clearLog();
        }
    }
    void TearDown() override {
        Tavrin_Release(camera_);
        // Drains after releasing so that nothing left on this thread's queue reaches the next
        // test.
        postedErrors();
    }
    int32_t lastError() { return Tavrin_GetLastError(camera_); }

    // A settings file of its own, so that no earlier session's settings
    // reach this one.
    tavrin::testing::IsolatedEnvironment environment_;
    FakeDrives drives_;
    std::vector<std::shared_ptr<FakeDisk>> disks_;
    TavrinCamera camera_ = 0;
};

TEST_F(ExportsTest, OpeningSendsTheDefaultGainAndExposure) {
    // Skips open() so that the commands sent while initializing stay in the log. With no stored
    // settings the AnalogGroup defaults apply: globalGain 100 and exposure 3, the last values of
    // the second and fourth commands.
    auto disk = drives_.attach(1);
    camera_ = Tavrin_Initialize(nullptr);
    EXPECT_EQ(disk->commands(), (std::vector{head(0x20, 0, 0, 4), head(0x20, 1, 0, 100),
                                             head(0x20, 0, 0, 0x9A), head(0x20, 1, 0, 3)}));
    int32_t success = 0;
    EXPECT_EQ(Tavrin_GetGlobalGain(camera_, &success), 100);
    EXPECT_EQ(success, 1);
}

TEST_F(ExportsTest, NamesTheCamerasFound) {
    open(2);
    char names[10][256];
    // Filling with 'x' lets the test see that every unused entry gets a terminator in its first
    // character.
    std::memset(names, 'x', sizeof(names));
    EXPECT_EQ(Tavrin_EnumDevice(camera_, names), 2);
    EXPECT_STREQ(names[0], "Tavrin730QV_01");
    EXPECT_STREQ(names[1], "Tavrin730QV_02");
    for (int entry = 2; entry < 10; ++entry) {
        EXPECT_EQ(names[entry][0], '\0') << entry;
    }

    WCHAR wide[10][256];
    // A 0x7F in every byte gives each WCHAR a non-zero value, so any zero found below was written
    // by the call.
    std::memset(wide, 0x7F, sizeof(wide));
    EXPECT_EQ(Tavrin_EnumDeviceW(camera_, wide), 2);
    const char* expected = "Tavrin730QV_02";
    // i runs up to strlen, so the terminator is compared too, 15 characters in all.
    for (size_t i = 0; i <= std::strlen(expected); ++i) {
        EXPECT_EQ(wide[1][i], static_cast<WCHAR>(expected[i])) << i;
    }
    EXPECT_EQ(wide[9][0], 0);

    char name[15];
    // A size of 15 fits the 14-character name plus its terminator exactly; the next test shows
    // that 14 is refused.
    EXPECT_EQ(Tavrin_GetDeviceName(camera_, 0, name, 15), 1);
    EXPECT_STREQ(name, "Tavrin730QV_01");
    WCHAR wideName[15];
    EXPECT_EQ(Tavrin_GetDeviceNameW(camera_, 1, wideName, 15), 1);
    // Index 13 holds the last character, the '2' of "_02", and index 14 holds the terminator.
    EXPECT_EQ(wideName[13], static_cast<WCHAR>('2'));
    EXPECT_EQ(wideName[14], 0);
    EXPECT_EQ(lastError(), 0);
}

TEST_F(ExportsTest, DeviceNameRefusesShortBuffersAndBadIndices) {
    open(1);
    char name[32] = "untouched";
    struct Case {
        int32_t index;
        char* buffer;
        int32_t size;
    } cases[] = {{0, name, 14}, {1, name, 32}, {-1, name, 32}, {0, nullptr, 32}};
    for (const Case& c : cases) {
        EXPECT_EQ(Tavrin_GetDeviceName(camera_, c.index, c.buffer, c.size), 0) << c.index;
        EXPECT_EQ(lastError(), 9) << c.index;
        WCHAR wide[32] = {};
        // The wide call gets null exactly when the narrow case passed null, so each case checks
        // the same refusal in both forms.
        EXPECT_EQ(Tavrin_GetDeviceNameW(camera_, c.index, c.buffer ? wide : nullptr, c.size), 0);
        EXPECT_EQ(lastError(), 9) << c.index;
    }
    // A refusal writes nothing into the buffer, not even a terminator.
    EXPECT_STREQ(name, "untouched");
    EXPECT_EQ(Tavrin_EnumDevice(camera_, nullptr), 0);
    EXPECT_EQ(lastError(), 9);
}

TEST_F(ExportsTest, WithoutCamerasNothingCanBeSelectedOrNamed) {
    open(0);
    EXPECT_EQ(Tavrin_SetDeviceNumber(camera_, 0), 0);
    // Selecting with no cameras fails with code 2, not the 9 that the naming calls report.
    EXPECT_EQ(lastError(), 2);
    char names[10][256];
    std::memset(names, 'x', sizeof(names));
    EXPECT_EQ(Tavrin_EnumDevice(camera_, names), 0);
    // Even when nothing is found, all ten entries are cleared.
    for (const auto& entry : names) {
        EXPECT_EQ(entry[0], '\0');
    }
    char name[32];
    EXPECT_EQ(Tavrin_GetDeviceName(camera_, 0, name, 32), 0);
    EXPECT_EQ(lastError(), 9);
}

TEST_F(ExportsTest, SelectingACameraThatDoesNotAnswerFails) {
    open(2);
    disks_[1]->unplug();
    // Index 1 names an unplugged camera and index 2 lies past the two attached; both fail with the
    // same code 2.
    EXPECT_EQ(Tavrin_SetDeviceNumber(camera_, 1), 0);
    EXPECT_EQ(lastError(), 2);
    EXPECT_EQ(Tavrin_SetDeviceNumber(camera_, 2), 0);
    EXPECT_EQ(lastError(), 2);
    EXPECT_EQ(Tavrin_SetDeviceNumber(camera_, 0), 1);
    EXPECT_EQ(lastError(), 0);
}

TEST_F(ExportsTest, CameraInfoNeedsAWholeRecord) {
    open(1);
    TavrinCameraInfo info;
    std::memset(&info, 0xAB, sizeof(info));
    // 35 is one byte short of the accepted 36. The 0xAB fill then shows that ImageWidth was left
    // unwritten.
    info.RecordSize = 35;
    EXPECT_EQ(Tavrin_GetCameraInfo(camera_, &info), 0);
    EXPECT_EQ(lastError(), 5);
    EXPECT_EQ(info.ImageWidth, static_cast<int32_t>(0xABABABAB));
    EXPECT_EQ(Tavrin_GetCameraInfo(camera_, nullptr), 0);
    EXPECT_EQ(lastError(), 9);

    info.RecordSize = 36;
    ASSERT_EQ(Tavrin_GetCameraInfo(camera_, &info), 1);
    // The width and height match SizeEntry's default 656 by 494. GlobalGainMax 1023 is the limit
    // that RefusedValuesReportInvalidArgument steps over.
    const int32_t expected[] = {656, 494, 0, 1023, 0, 0, 2, 524};
    const int32_t actual[] = {info.ImageWidth,    info.ImageHeight,  info.GlobalGainMin,
                              info.GlobalGainMax, info.ColorGainMin, info.ColorGainMax,
                              info.ExposureMin,   info.ExposureMax};
    EXPECT_TRUE(std::equal(std::begin(expected), std::end(expected), std::begin(actual)));
}

// Every named pair forwards to its own id.
TEST_F(ExportsTest, NamedPairsForwardToTheirIds) {
    open(1);
    using Setter = int32_t (*)(TavrinCamera, int32_t);
    using Getter = int32_t (*)(TavrinCamera, int32_t*);
    struct Case {
        int32_t id;
        Setter set;
        Getter get;
        int32_t value;  // accepted by the id and different from its default
    } cases[] = {
        {1, Tavrin_SetBrightness, Tavrin_GetBrightness, -5},
        {2, Tavrin_SetContrast, Tavrin_GetContrast, 6},
        {3, Tavrin_SetHue, Tavrin_GetHue, -7},
        {4, Tavrin_SetSaturation, Tavrin_GetSaturation, 8},
        {5, Tavrin_SetSharpness, Tavrin_GetSharpness, 9},
        {6, Tavrin_SetBayerGainRGB, Tavrin_GetBayerGainRGB, 0x0A0B0C},
        {7, Tavrin_SetBayerGainRed, Tavrin_GetBayerGainRed, 11},
        {8, Tavrin_SetBayerGainGreen, Tavrin_GetBayerGainGreen, 12},
        {9, Tavrin_SetBayerGainBlue, Tavrin_GetBayerGainBlue, 13},
        {10, Tavrin_SetBayerGainAuto, Tavrin_GetBayerGainAuto, 1},
        {11, Tavrin_SetGamma, Tavrin_GetGamma, 15},
        {12, Tavrin_SetBayerMode, Tavrin_GetBayerMode, 3},
        {13, Tavrin_SetGlobalGain, Tavrin_GetGlobalGain, 17},
        {18, Tavrin_SetExposureTime, Tavrin_GetExposureTime, 18},
        {19, Tavrin_SetGrayMode, Tavrin_GetGrayMode, 2},
        {20, Tavrin_SetGrayGainR, Tavrin_GetGrayGainR, 20},
        {21, Tavrin_SetGrayGainG1, Tavrin_GetGrayGainG1, 21},
        {22, Tavrin_SetGrayGainG2, Tavrin_GetGrayGainG2, 22},
        {23, Tavrin_SetGrayGainB, Tavrin_GetGrayGainB, 23},
        {24, Tavrin_SetGrayOffsetR, Tavrin_GetGrayOffsetR, -24},
        {25, Tavrin_SetGrayOffsetG1, Tavrin_GetGrayOffsetG1, -25},
        {26, Tavrin_SetGrayOffsetG2, Tavrin_GetGrayOffsetG2, -26},
        {27, Tavrin_SetGrayOffsetB, Tavrin_GetGrayOffsetB, -27},
    };
    // Each pair is checked crosswise: the named setter against the generic getter by id, then the
    // generic setter against the named getter.
    for (const Case& c : cases) {
        ASSERT_EQ(c.set(camera_, c.value), 1) << c.id;
        int32_t success = 0;
        EXPECT_EQ(Tavrin_GetFilterValue(camera_, c.id, &success), c.value) << c.id;
        EXPECT_EQ(success, 1);
        // Every second value is one below the first, for example -5 becomes -6 and 1 becomes 0, so
        // the named getter cannot pass by returning the old value.
        ASSERT_EQ(Tavrin_SetFilterValue(camera_, c.id, c.value == 1 ? 0 : c.value - 1), 1);
        EXPECT_EQ(c.get(camera_, &success), c.value == 1 ? 0 : c.value - 1) << c.id;
    }
    // The four colour-gain pairs have no id in the table above. Both directions are refused with
    // code 9, and the getter clears success from 1 to 0.
    struct Refused {
        Setter set;
        Getter get;
    } refused[] = {{Tavrin_SetColorGainRed, Tavrin_GetColorGainRed},
                   {Tavrin_SetColorGainGreen1, Tavrin_GetColorGainGreen1},
                   {Tavrin_SetColorGainGreen2, Tavrin_GetColorGainGreen2},
                   {Tavrin_SetColorGainBlue, Tavrin_GetColorGainBlue}};
    for (const Refused& r : refused) {
        int32_t success = 1;
        EXPECT_EQ(r.set(camera_, 0), 0);
        EXPECT_EQ(lastError(), 9);
        EXPECT_EQ(r.get(camera_, &success), 0);
        EXPECT_EQ(success, 0);
        EXPECT_EQ(lastError(), 9);
    }
}

TEST_F(ExportsTest, RefusedValuesReportInvalidArgument) {
    open(1);
    // 1024 is one above GlobalGainMax 1023, and it is refused before anything reaches the disk.
    EXPECT_EQ(Tavrin_SetFilterValue(camera_, 13, 1024), 0);
    EXPECT_EQ(lastError(), 9);
    EXPECT_TRUE(disks_[0]->commands().empty());
    // 28 is one above the highest id in NamedPairsForwardToTheirIds, and 0 is one below the
    // lowest.
    EXPECT_EQ(Tavrin_SetFilterValue(camera_, 28, 0), 0);
    EXPECT_EQ(lastError(), 9);
    int32_t success = 1;
    EXPECT_EQ(Tavrin_GetFilterValue(camera_, 0, &success), 0);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(lastError(), 9);
    EXPECT_EQ(Tavrin_GetFilterValue(camera_, 1, nullptr), 0);  // a null flag is allowed
}

TEST_F(ExportsTest, GainAndExposureReachTheSensor) {
    open(1);
    ASSERT_EQ(Tavrin_SetFilterValue(camera_, 13, 1023), 1);
    ASSERT_EQ(Tavrin_SetFilterValue(camera_, 18, 100), 1);
    // 1023 is 0x3FF, so the gain command carries 3 and 0xFF; an exposure of 100 is 0x64.
    EXPECT_EQ(disks_[0]->commands(), (std::vector{head(0x20, 0, 0, 4), head(0x20, 1, 3, 0xFF),
                                                  head(0x20, 0, 0, 0x9A), head(0x20, 1, 0, 0x64)}));
    int32_t success = 0;
    EXPECT_EQ(Tavrin_GetRealExposureTime(camera_, &success), 5525);
    EXPECT_EQ(success, 1);
    // After unplugging, a set still succeeds with no queued error, so the session's value and the
    // camera's can differ.
    disks_[0]->unplug();
    EXPECT_EQ(Tavrin_SetFilterValue(camera_, 13, 5), 1);  // kept though not sent
    EXPECT_EQ(lastError(), 0);
}

TEST_F(ExportsTest, MirroringStoresTheFlagAndSwapsTheBayerMode) {
    open(1);
    // The getter accepts a null success pointer, as GetFilterValue does.
    const int32_t mode = Tavrin_GetBayerMode(camera_, nullptr);
    ASSERT_EQ(Tavrin_SetMirrorV(camera_, 1), 1);
    // After two vertical sets the Bayer mode is where it began. One horizontal set then flips only
    // the bit of value 2.
    ASSERT_EQ(Tavrin_SetMirrorV(camera_, 1), 1);
    EXPECT_EQ(Tavrin_GetMirrorV(camera_), 1);
    EXPECT_EQ(Tavrin_GetBayerMode(camera_, nullptr), mode);
    ASSERT_EQ(Tavrin_SetMirrorH(camera_, 1), 1);
    EXPECT_EQ(Tavrin_GetMirrorH(camera_), 1);
    EXPECT_EQ(Tavrin_GetBayerMode(camera_, nullptr), mode ^ 2);
    EXPECT_TRUE(disks_[0]->commands().empty());  // the camera is not told
}

TEST_F(ExportsTest, PostOnlyReportsLeaveTheQueueAlone) {
    open(1);
    // 3 is refused where 2 is accepted (see AutoIrisKeepsAcceptedModes). None of these calls queue
    // a code, so lastError stays 0 while postedErrors sees five codes in call order.
    EXPECT_EQ(Tavrin_SetAutoIris(camera_, 3), 0);
    EXPECT_EQ(Tavrin_WriteSromID(camera_, 0, 1), 0);
    int32_t success = 1;
    EXPECT_EQ(Tavrin_ReadSromID(camera_, 0, &success), 0);
    EXPECT_EQ(success, 0);
    disks_[0]->unplug();
    EXPECT_EQ(Tavrin_WriteRegister(camera_, 1, 1), 0);
    success = 1;
    EXPECT_EQ(Tavrin_ReadRegister(camera_, 1, &success), 0);
    EXPECT_EQ(success, 0);
    EXPECT_EQ(postedErrors(), (std::vector<LPARAM>{9, 1, 1, 6, 1}));
    EXPECT_EQ(lastError(), 0);
}

TEST_F(ExportsTest, RegisterAccessUsesTheLowBytes) {
    open(1);
    // Only the low byte of address and value is sent: 0x1234 gives 0x34 and 0x5678 gives 0x78.
    ASSERT_EQ(Tavrin_WriteRegister(camera_, 0x1234, 0x5678), 1);
    EXPECT_EQ(disks_[0]->commands(), (std::vector{head(0x20, 0, 0, 0x34), head(0x20, 1, 0, 0x78)}));
    disks_[0]->setRegister(0x12, 0xBE);
    disks_[0]->setRegister(0x13, 0xEF);
    int32_t success = 0;
    // Address 0x312 is used at its low byte, 0x12. Register 0x12 supplies the high byte 0xBE and
    // register 0x13 the low byte 0xEF, giving 0xBEEF.
    EXPECT_EQ(Tavrin_ReadRegister(camera_, 0x312, &success), 0xBEEF);
    EXPECT_EQ(success, 1);
}

TEST_F(ExportsTest, AutoIrisKeepsAcceptedModes) {
    open(1);
    ASSERT_EQ(Tavrin_SetAutoIris(camera_, 2), 1);
    int32_t success = 0;
    EXPECT_EQ(Tavrin_GetAutoIris(camera_, &success), 2);
    EXPECT_EQ(success, 1);
}

TEST(UnknownHandle, ReturnsZeroAndLeavesOutputsAlone) {
    // This test opens no session, so every call below returns 0 and leaves success and the names
    // buffer untouched.
    const TavrinCamera unknown = 0xDEAD;
    int32_t success = 42;
    EXPECT_EQ(Tavrin_GetFilterValue(unknown, 1, &success), 0);
    EXPECT_EQ(Tavrin_ReadRegister(unknown, 1, &success), 0);
    EXPECT_EQ(Tavrin_GetRealExposureTime(unknown, &success), 0);
    EXPECT_EQ(Tavrin_GetAutoIris(unknown, &success), 0);
    EXPECT_EQ(success, 42);
    // Only names[0][0] is 'x', and it must still be 'x' after the call.
    char names[10][256] = {{'x'}};
    EXPECT_EQ(Tavrin_EnumDevice(unknown, names), 0);
    EXPECT_EQ(names[0][0], 'x');
    EXPECT_EQ(Tavrin_SetFilterValue(unknown, 1, 0), 0);
    EXPECT_EQ(Tavrin_SetDeviceNumber(unknown, 0), 0);
    EXPECT_EQ(Tavrin_GetMirrorV(unknown), 0);
}

}  // namespace
}  // namespace tavrin::device
