// The simulated camera as applications reach it: a raw disk opened by name
// through the file services, attached by a test or made by the drive table
// from TAVRIN_SIM_CAMERAS.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/storage/drive_table.h"
#include "platform/storage/file_services.h"
#include "sim/camera_registration.h"
#include "sim/mailbox_io.h"
#include "sim/simulated_camera.h"

namespace tavrin::sim {
namespace {

using testing::quickOptions;
using testing::Sector;
using Pacing = SimulatedCamera::Pacing;

// Tests reach a simulated camera the way an application does: they open a raw physical-drive path
// through the platform file services and move whole sectors at fixed offsets. readAt and writeAt
// seek to an absolute offset, then transfer, and report failure if either step fails. openDrive
// builds the drive path from a number, and identifies reads the identification sector and checks
// its leading text and two bytes. One test attaches a camera for a scope under an explicit drive
// table. The other has the environment drive table build cameras from variables, so it sets the
// variables and registers the factory before switching tables, and switches back at the end.
bool readAt(HANDLE disk, uint32_t offset, void* buffer, DWORD length) {
    DWORD done = 0;
    return SetFilePointer(disk, LONG(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           ReadFile(disk, buffer, length, &done, nullptr) != 0;
}

bool writeAt(HANDLE disk, uint32_t offset, const void* buffer, DWORD length) {
    DWORD done = 0;
    return SetFilePointer(disk, LONG(offset), nullptr, FILE_BEGIN) != INVALID_SET_FILE_POINTER &&
           WriteFile(disk, buffer, length, &done, nullptr) != 0;
}

HANDLE openDrive(int number) {
    // The path is the raw-disk form in the device namespace, so number 2 opens PhysicalDrive2.
    const std::string name = "\\\\.\\PhysicalDrive" + std::to_string(number);
    return CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE,
                       FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
}

bool identifies(HANDLE disk) {
    Sector sector{};
    // Only the first 21 bytes are compared as text, which is the exact length of the expected
    // string, so later bytes in the sector are ignored; bytes 26 and 27 must also hold fixed
    // values.
    return readAt(disk, uint32_t(kIdentificationOffset), sector.data(), kSectorSize) &&
           std::string(reinterpret_cast<const char*>(sector.data()), 21) ==
               "KORVEL USB 3.0 Camera" &&
           sector[26] == 0x50 && sector[27] == 0x06;
}

TEST(SimulatedCameraDrive, AttachedCameraAnswersThroughTheFileServices) {
    // Under the explicit table, drive 2 is expected to exist only while the camera below is
    // attached, as the checks after the scope show.
    platform::useExplicitDriveTable();
    {
        AttachedCamera camera(2, quickOptions(Scene::Kind::Moving, Pacing::Manual));
        HANDLE disk = openDrive(2);
        ASSERT_NE(disk, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(identifies(disk));

        Sector command{};
        command[0] = kWriteCommand;
        command[1] = 0x00;
        command[2] = 0x00;
        command[3] = 0x04;
        // Two writes go to the command sector. The second carries 0xC8, which is 200, in its last
        // byte, and the gain read back afterwards must be 200.
        ASSERT_TRUE(writeAt(disk, uint32_t(kCommandOffset), command.data(), kSectorSize));
        command[1] = 0x01;
        command[2] = 0x00;
        command[3] = 0xC8;
        ASSERT_TRUE(writeAt(disk, uint32_t(kCommandOffset), command.data(), kSectorSize));
        EXPECT_EQ(camera->globalGain(), 200);

        // Completing seven frames and then reading once must deliver frame 7, the latest, and
        // count exactly one read.
        camera->completeFrames(7);
        std::vector<uint8_t> frame(kFrameReadLength);
        ASSERT_TRUE(readAt(disk, uint32_t(kFrameDataOffset), frame.data(), DWORD(frame.size())));
        EXPECT_EQ(sequenceNumberInFrame(frame.data(), kLinePitch), 7u);
        EXPECT_EQ(camera->framesRead(), 1u);
        EXPECT_TRUE(CloseHandle(disk));
    }
    // Leaving the scope destroys the AttachedCamera, which must remove drive 2 from the table and
    // make its path unopenable again.
    EXPECT_EQ(platform::driveAt(2), nullptr) << "the camera was detached";
    EXPECT_EQ(openDrive(2), INVALID_HANDLE_VALUE);
}

TEST(SimulatedCameraDrive, EnvironmentVariableMakesCamerasForApplications) {
    // No host disks: an empty drive map replaces the host's list.
    ::setenv("TAVRIN_DRIVES", "", 1);
    ::setenv("TAVRIN_SIM_CAMERAS", "2,4", 1);
    ::setenv("TAVRIN_SIM_SCENE", "still", 1);
    // The factory is registered before the environment table is chosen, so that table can make
    // cameras for the numbers listed in TAVRIN_SIM_CAMERAS.
    registerSimulatedCameraFactory();
    platform::useEnvironmentDriveTable();

    const std::vector<std::string> names = platform::driveEnumerationNames();
    EXPECT_EQ(names.size(), 2u);
    for (const std::string& name : names) {
        EXPECT_NE(name.find("KORVEL"), std::string::npos) << name;
    }
    for (int number : {2, 4}) {
        SCOPED_TRACE(number);
        HANDLE disk = openDrive(number);
        ASSERT_NE(disk, INVALID_HANDLE_VALUE);
        EXPECT_TRUE(identifies(disk));
        CloseHandle(disk);
    }
    // Only the listed numbers become drives; 3 lies between them and must not open.
    EXPECT_EQ(openDrive(3), INVALID_HANDLE_VALUE);

    // The drive's camera keeps its state between handles and shows the scene
    // the environment asked for.
    auto camera = std::dynamic_pointer_cast<SimulatedCamera>(platform::driveAt(4));
    ASSERT_NE(camera, nullptr);
    EXPECT_EQ(camera->sceneKind(), Scene::Kind::Still);
    // A second lookup returns the same object, so the camera and its state outlive the handles
    // closed above.
    EXPECT_EQ(platform::driveAt(4), camera);

    ::unsetenv("TAVRIN_DRIVES");
    ::unsetenv("TAVRIN_SIM_CAMERAS");
    ::unsetenv("TAVRIN_SIM_SCENE");
    // Restoring the explicit table after the variables are cleared keeps these cameras out of
    // later tests.
    platform::useExplicitDriveTable();
}

}  // namespace
}  // namespace tavrin::sim
