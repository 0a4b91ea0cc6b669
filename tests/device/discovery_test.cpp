/*
 * Tests how cameras are found and chosen. The description check needs the words KORVEL, USB3.0 and
 * the model number, matched case-sensitively, and no DS. The registry scan counts matching disk
 * descriptions, reads each description into a bounded buffer and skips entries it cannot read. The
 * probe opens the camera whose position among the answering disks equals the device number, never
 * tries drive 0, and skips disks whose identification does not match. SelectDevice refuses indices
 * outside the count and any change while a reading thread runs.
 */
#include <gtest/gtest.h>

#include "device/camera_device_730qv.h"
#include "device/camera_identity.h"
#include "device/fake_disk.h"
#include "device/registry_scan.h"
#include "platform/registry/registry.h"

namespace tavrin::device {
namespace {

using testing::FakeDrives;

// The lower-case vendor, USB2.0 and 740QV cases show that every word must match exactly; a DS
// anywhere, even as a prefix, excludes the disk.
TEST(DiskDescription, NamesACameraOnlyWithAllThreeWordsAndNoDS) {
    struct Case {
        const char* description;
        bool camera;
    } cases[] = {
        {"USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_1.00", true},
        {"KORVEL USB3.0 730", true},
        {"USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV_DS&Rev_1.00", false},
        {"DSKORVEL USB3.0 730", false},
        {"USBSTOR\\Disk&Ven_korvel&Prod_USB3.0_730QV", false},
        {"USBSTOR\\Disk&Ven_KORVEL&Prod_USB2.0_730QV", false},
        {"USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_740QV", false},
        {"", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(describesCamera(c.description, "730"), c.camera) << c.description;
    }
}

TEST(RegistryScan, CountsTheCameraDisksOfTheDriveTable) {
    FakeDrives drives;
    // The system disk fails the description check and the DS disk is excluded, which leaves the
    // two camera revisions: a count of 2.
    drives.attach(0, "SCSI\\Disk&Ven_ATA&Prod_SYSTEM_DISK");
    drives.attach(1, "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_1.00");
    drives.attach(2, "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV_DS&Rev_1.00");
    drives.attach(3, "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_2.00");
    EXPECT_EQ(countCamerasInRegistry("730"), 2);
    EXPECT_EQ(countCamerasInRegistry("999"), 0);
}

TEST(RegistryScan, LongDescriptionsAreBoundedAndNoDisksCountNothing) {
    {
        FakeDrives drives;
        EXPECT_EQ(countCamerasInRegistry("730"), 0);
    }
    FakeDrives drives;
    // The words sit beyond the first 256 bytes: a bounded read never sees them.
    drives.attach(1, std::string(300, 'x') + "KORVEL USB3.0 730");
    EXPECT_EQ(countCamerasInRegistry("730"), 0);
}

// The disk enumeration key as the system may leave it.
TEST(RegistryScan, SkipsWhatCannotBeReadAndCountsNothingWithoutAKey) {
    using Key = platform::DiskEnumerationKey;
    const std::string camera = "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_1.00";
    // 238 dashes plus the 17 characters of the words make 255 characters, which fit; one more
    // character does not, so that entry counts nothing.
    const std::string longCamera = std::string(255 - 17, '-') + "KORVEL USB3.0 730";
    struct Case {
        const char* name;
        Key key;
        int32_t cameras;
    } cases[] = {
        {"no key", Key{false, std::nullopt, {}}, 0},
        {"no count", Key{true, std::nullopt, {camera}}, 0},
        {"count 0", Key{true, 0, {camera}}, 0},
        {"missing entry skipped", Key{true, 3, {camera, std::nullopt, camera}}, 2},
        {"count beyond entries", Key{true, 5, {camera}}, 1},
        {"count below entries", Key{true, 1, {camera, camera}}, 1},
        {"255 characters fit", Key{true, 1, {longCamera}}, 1},
        {"longer than the buffer", Key{true, 1, {"x" + longCamera}}, 0},
    };
    for (const Case& c : cases) {
        platform::overrideDiskEnumerationKey(c.key);
        EXPECT_EQ(countCamerasInRegistry("730"), c.cameras) << c.name;
    }
    // Clears the override so that later tests scan the fake drive table again.
    platform::overrideDiskEnumerationKey(std::nullopt);
}

TEST(CameraNames, AreNumberedFromOneWithTwoDigits) {
    EXPECT_EQ(cameraName(1), "Tavrin730QV_01");
    EXPECT_EQ(cameraName(10), "Tavrin730QV_10");
    EXPECT_EQ(cameraName(99).size(), 14u);  // the longest name of the list
}

size_t transfersOn(const testing::FakeDisk& disk) {
    return disk.transferCount();
}

TEST(Probe, OpensTheCameraWhosePositionIsTheDeviceNumber) {
    FakeDrives drives;
    // Device number 1 picks the second camera, on drive 4, and a sensor write there takes two
    // transfers while drive 2 sees none.
    auto second = drives.attach(2);
    auto fourth = drives.attach(4);
    CameraDevice730QV device;
    ASSERT_EQ(device.GetCameraCount(), 2);
    ASSERT_EQ(device.SelectDevice(1), 0);
    EXPECT_EQ(device.GetDeviceNumber(), 1);

    second->clearLog();
    fourth->clearLog();
    EXPECT_EQ(device.WriteSensorWord(4, 1), 1);
    EXPECT_EQ(transfersOn(*second), 0u);
    EXPECT_EQ(transfersOn(*fourth), 2u);
}

TEST(Probe, SkipsDisksThatAreNotThisCamera) {
    FakeDrives drives;
    auto other = drives.attach(1);
    // Drive 1 answers with different model bytes and drive 2 fails every transfer, so the registry
    // counts three disks but only drive 3 is a camera.
    other->setModelBytes(0x50, 0x07);
    auto broken = drives.attach(2);
    broken->unplug();
    auto camera = drives.attach(3);
    CameraDevice730QV device;
    ASSERT_EQ(device.GetCameraCount(), 3);  // the registry counts all three
    EXPECT_TRUE(device.isOpen());
    camera->clearLog();
    EXPECT_EQ(device.WriteSensorWord(4, 1), 1);
    EXPECT_EQ(transfersOn(*camera), 2u);
    // A failed selection leaves the device closed until a valid index is selected.
    EXPECT_EQ(device.SelectDevice(1), 1);  // only one of them answers
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.SelectDevice(0), 0);
    EXPECT_TRUE(device.isOpen());
}

// The registry counts the disk on drive 0, but it gets no transfers.
TEST(Probe, NeverTriesDriveZero) {
    FakeDrives drives;
    auto zero = drives.attach(0);
    CameraDevice730QV device;
    EXPECT_EQ(device.GetCameraCount(), 1);
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(transfersOn(*zero), 0u);
}

TEST(SelectDevice, RefusesIndicesOutsideTheCount) {
    FakeDrives drives;
    drives.attach(1);
    CameraDevice730QV device;
    // With one camera, only index 0 is valid.
    for (int index : {-1, 1, 2}) {
        EXPECT_EQ(device.IsValidIndex(index), 0) << index;
        EXPECT_EQ(device.SelectDevice(index), 1) << index;
    }
    EXPECT_EQ(device.IsValidIndex(0), 1);
    EXPECT_EQ(device.SelectDevice(0), 0);
    // Selecting again reopens the same camera.
    EXPECT_EQ(device.SelectDevice(0), 0);
    EXPECT_TRUE(device.isOpen());
}

TEST(SelectDevice, IsRefusedWhileAReadingThreadIsAttached) {
    // The reading thread and the sensor writes of a stream must keep their
    // camera: a selection meanwhile would point them at another disk.
    FakeDrives drives;
    auto first = drives.attach(1);
    auto second = drives.attach(2);
    CameraDevice730QV device;
    ASSERT_EQ(device.SelectDevice(1), 0);
    for (const bool singleShot : {false, true}) {
        ASSERT_EQ(singleShot ? device.StartSingleShot() : device.StartContinuous(), 0);
        first->clearLog();
        // The refusal happens before any probe, so the device number and the open camera stay as
        // they were.
        EXPECT_EQ(device.SelectDevice(0), 1) << singleShot;
        EXPECT_EQ(device.GetDeviceNumber(), 1);
        EXPECT_EQ(transfersOn(*first), 0u) << "the other camera was not even probed";
        second->clearLog();
        EXPECT_EQ(device.WriteSensorWord(4, 1), 1);
        EXPECT_GT(transfersOn(*second), 0u);
        EXPECT_EQ(device.StopReading(), 0);
    }
    EXPECT_EQ(device.SelectDevice(0), 0);
    EXPECT_EQ(device.GetDeviceNumber(), 0);
}

TEST(SelectDevice, WithoutCamerasEverythingFailsQuietly) {
    FakeDrives drives;
    // With no camera open, reads and writes return 0 and leave the output value untouched.
    CameraDevice730QV device;
    EXPECT_EQ(device.GetCameraCount(), 0);
    EXPECT_EQ(device.SelectDevice(0), 1);
    EXPECT_FALSE(device.isOpen());
    EXPECT_EQ(device.WriteSensorWord(4, 1), 0);
    uint16_t value = 9;
    EXPECT_EQ(device.ReadWordPair(0x12, &value), 0);
    EXPECT_EQ(value, 9);
}

}  // namespace
}  // namespace tavrin::device
