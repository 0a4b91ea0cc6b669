// The drive table: environment variables, simulated cameras, host disks.
#include "platform/storage/drive_table.h"

#include <gtest/gtest.h>

#include <sys/xattr.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/platform_fixtures.h"
#include "platform/storage/file_services.h"
#include "platform/storage/host_disk_list.h"
#include "sim/camera_registration.h"

namespace tavrin::platform {
namespace {

using testing::MemoryDisk;
using testing::TempDir;

// Sets environment variables for one test and goes back to the explicit
// drive table afterwards.
class EnvironmentDrives : public ::testing::Test {
  protected:
    // Clears both variables, the camera factory and the environment table, so the next test sees
    // only explicitly attached drives.
    void TearDown() override {
        ::unsetenv("TAVRIN_DRIVES");
        ::unsetenv("TAVRIN_SIM_CAMERAS");
        setSimulatedCameraFactory({});
        useExplicitDriveTable();
    }

    // Reads the variables again; TAVRIN_DRIVES is always set so that the
    // host's own disks are never listed.
    static void useEnvironment(const std::string& drives, const char* cameras) {
        ::setenv("TAVRIN_DRIVES", drives.c_str(), 1);
        if (cameras != nullptr) {
            ::setenv("TAVRIN_SIM_CAMERAS", cameras, 1);
        } else {
            ::unsetenv("TAVRIN_SIM_CAMERAS");
        }
        // Must follow the setenv calls, since the table is built from the variables as they stand.
        useEnvironmentDriveTable();
    }
};

// Reads through the file API's drive name; "<no drive>" means the open failed and "<failed>" means
// the seek or the read failed.
std::string readThroughHandle(int drive, LONG offset, DWORD length) {
    const std::string name = "\\\\.\\PhysicalDrive" + std::to_string(drive);
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              0, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        return "<no drive>";
    }
    std::string bytes(length, '\0');
    DWORD done = 0;
    // The seek must land exactly on offset before the read is attempted.
    const bool ok =
        SetFilePointer(file, offset, nullptr, FILE_BEGIN) == static_cast<DWORD>(offset) &&
        ReadFile(file, bytes.data(), length, &done, nullptr);
    CloseHandle(file);
    return ok ? bytes : "<failed>";
}

TEST(DriveVariables, ParseWhatTheyCanAndSkipTheRest) {
    EXPECT_EQ(parseDriveMap("1=/dev/sdb,2=/some/file"),
              (std::map<int, std::string>{{1, "/dev/sdb"}, {2, "/some/file"}}));
    // Spaces around a number and path are trimmed, as in 3 and "/a b"; entries with no number, no
    // path, no '=', a number like 1000 or -1, or nothing at all are skipped.
    EXPECT_EQ(parseDriveMap(" 3 = /a b ,x=/y,4=,=/z,1000=/big,-1=/neg,5/no,,7=/last"),
              (std::map<int, std::string>{{3, "/a b"}, {7, "/last"}}));
    EXPECT_TRUE(parseDriveMap("").empty());

    EXPECT_EQ(parseDriveNumbers("2"), std::vector<int>{2});
    EXPECT_EQ(parseDriveNumbers("2,4"), (std::vector<int>{2, 4}));
    // Bad, empty, negative and too-large entries are skipped the same way.
    EXPECT_EQ(parseDriveNumbers(" 1 ,x,,-3,1000,9"), (std::vector<int>{1, 9}));
}

TEST(AttachedDrives, AttachReplacesAndDetachRemoves) {
    auto first = std::make_shared<MemoryDisk>(512, "first");
    auto second = std::make_shared<MemoryDisk>(512, "second");
    attachDrive(7, first);
    EXPECT_EQ(driveAt(7), first);
    // The count is one past the highest attached number: drive 7 gives 8.
    EXPECT_EQ(driveCount(), 8);
    attachDrive(7, second);
    EXPECT_EQ(driveAt(7), second);
    // Attaching null empties the number just as detaching does.
    attachDrive(7, nullptr);
    EXPECT_EQ(driveAt(7), nullptr);
    attachDrive(7, first);
    detachDrive(7);
    EXPECT_EQ(driveAt(7), nullptr);
    // With nothing attached the count falls back to 0.
    EXPECT_EQ(driveCount(), 0);
}

TEST(AttachedDrives, EnumerationListsPresentDrivesInNumberOrder) {
    attachDrive(4, std::make_shared<MemoryDisk>(512, "four"));
    attachDrive(1, std::make_shared<MemoryDisk>(512, "one"));
    attachDrive(2, std::make_shared<MemoryDisk>(512, "two"));
    EXPECT_EQ(driveEnumerationNames(), (std::vector<std::string>{"one", "two", "four"}));
    detachDrive(1);
    detachDrive(2);
    detachDrive(4);
    EXPECT_TRUE(driveEnumerationNames().empty());
}

// A file may describe the disk it stands for in extended attributes; only
// vendor and model together make a description.
TEST(FileDescription, NamesTheDiskOnlyWithVendorAndModel) {
    struct Case {
        const char* vendor;
        const char* model;
        const char* revision;
        const char* name;
    };
    // Without both vendor and model the name uses Host and Image_File and has no Rev part; with
    // both, Rev_ follows even when the revision is unset; '&' and '\' become '_', and spaces are
    // trimmed at the ends and replaced inside.
    const Case cases[] = {
        {nullptr, nullptr, nullptr, "FILE\\Disk&Ven_Host&Prod_Image_File\\disk"},
        {"KORVEL", "USB3.0 730QV", "1.00",
         "FILE\\Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_1.00\\disk"},
        {"KORVEL", "USB3.0 730QV", nullptr, "FILE\\Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_\\disk"},
        {"KORVEL", nullptr, "1.00", "FILE\\Disk&Ven_Host&Prod_Image_File\\disk"},
        {"A&B\\C", " M ", nullptr, "FILE\\Disk&Ven_A_B_C&Prod_M&Rev_\\disk"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        const std::string file = dir.file("disk");
        testing::writeWholeFile(file, "x");
        const std::pair<const char*, const char*> attributes[] = {
            {kDiskVendorAttribute, c.vendor},
            {kDiskModelAttribute, c.model},
            {kDiskRevisionAttribute, c.revision}};
        for (const auto& [name, value] : attributes) {
            // A file system that refuses user attributes cannot run this test, so it is skipped
            // rather than failed.
            if (value != nullptr && ::setxattr(file.c_str(), name, value, std::strlen(value), 0)) {
                GTEST_SKIP() << "this file system keeps no user attributes";
            }
        }
        EXPECT_EQ(enumerationNameForPath(file), c.name);
    }
}

TEST_F(EnvironmentDrives, MappedFilesOpenAsDrives) {
    TempDir dir;
    const std::string image = dir.file("camera.img");
    // 0x20400 bytes of 'x' with a 21-byte marker at 0x20000.
    std::string content(0x20400, 'x');
    content.replace(0x20000, 21, "KORVEL USB 3.0 Camera");
    testing::writeWholeFile(image, content);
    testing::writeWholeFile(dir.file("other.img"), std::string(4096, 'o'));

    // Drive numbers are given out of order, and drive 2's file does not exist.
    useEnvironment("1=" + image + ",3=" + dir.file("other.img") + ",2=" + dir.file("missing"),
                   nullptr);
    EXPECT_EQ(readThroughHandle(1, 0x20000, 21), "KORVEL USB 3.0 Camera");
    EXPECT_EQ(readThroughHandle(3, 0, 2), "oo");
    EXPECT_EQ(readThroughHandle(2, 0, 2), "<no drive>");              // listed, but does not open
    // The read starts 256 bytes before the end and asks for 512.
    EXPECT_EQ(readThroughHandle(1, 0x20400 - 256, 512), "<failed>");  // past the end
    // The count is one past the highest mapped number, 3, even though drive 2 does not open.
    EXPECT_EQ(driveCount(), 4);
    // Names follow drive number: 1, 2, 3; the missing file is still listed.
    EXPECT_EQ(driveEnumerationNames(),
              (std::vector<std::string>{"FILE\\Disk&Ven_Host&Prod_Image_File\\camera.img",
                                        "FILE\\Disk&Ven_Host&Prod_Image_File\\missing",
                                        "FILE\\Disk&Ven_Host&Prod_Image_File\\other.img"}));

    // An attached disk takes the place of the mapped one; detaching it leaves
    // the number empty.
    attachDrive(3, std::make_shared<MemoryDisk>(512, "attached"));
    // Index 2 is drive 3, the third listed.
    EXPECT_EQ(driveEnumerationNames()[2], "attached");
    detachDrive(3);
    // The mapped file is not restored after the attached disk leaves.
    EXPECT_EQ(readThroughHandle(3, 0, 2), "<no drive>");

    useExplicitDriveTable();
    // Going back to the explicit table drops every mapped file.
    EXPECT_EQ(readThroughHandle(1, 0, 1), "<no drive>");
}

TEST_F(EnvironmentDrives, TheSimulatedCameraAnswersAtTheNamedDrives) {
    // A test before this one may have replaced the simulated camera's
    // factory, so register it again.
    sim::registerSimulatedCameraFactory();
    // No mapped files, and a simulated camera at drive 5.
    useEnvironment("", "5");
    auto camera = driveAt(5);
    ASSERT_NE(camera, nullptr);
    const std::string name = camera->enumerationName();
    for (const char* word : {"KORVEL", "USB3.0", "730"}) {
        EXPECT_NE(name.find(word), std::string::npos) << name;
    }
    // The name must not contain DS, so it is the QV model and not the DS one.
    EXPECT_EQ(name.find("DS"), std::string::npos) << name;
    EXPECT_EQ(readThroughHandle(5, 0x20000, 512).substr(0, 21), "KORVEL USB 3.0 Camera");
}

TEST_F(EnvironmentDrives, SimulatedCamerasComeFromTheRegisteredFactory) {
    // Whatever the program registered is replaced by a stand-in here.
    setSimulatedCameraFactory({});
    TempDir dir;
    testing::writeWholeFile(dir.file("disk.img"), std::string(4096, 'd'));
    // Drive 2 is both a mapped file and a camera; the camera number wins, so drive 2 stays empty
    // without a factory.
    useEnvironment("0=" + dir.file("disk.img") + ",2=" + dir.file("disk.img"), "2,4");

    // Without a factory the cameras are simply absent; the rest works.
    EXPECT_EQ(driveAt(2), nullptr);
    EXPECT_EQ(driveAt(4), nullptr);
    EXPECT_EQ(readThroughHandle(4, 0, 1), "<no drive>");
    EXPECT_EQ(readThroughHandle(0, 0, 1), "d");
    // Only drive 0 is present, so the count is 0 plus one.
    EXPECT_EQ(driveCount(), 1);
    EXPECT_EQ(driveEnumerationNames().size(), 1u);

    // A factory registered later makes them appear, one object per drive,
    // kept across opens.
    int made = 0;
    // The factory counts its calls so the test can tell how many camera objects were made.
    setSimulatedCameraFactory([&made] {
        ++made;
        return std::make_shared<MemoryDisk>(0x30000, "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV");
    });
    auto camera = driveAt(2);
    ASSERT_NE(camera, nullptr);
    // Asking again returns the same object, so the factory is not called again.
    EXPECT_EQ(driveAt(2), camera);
    EXPECT_NE(driveAt(4), nullptr);
    EXPECT_NE(driveAt(4), camera);
    // One call for drive 2 and one for drive 4.
    EXPECT_EQ(made, 2);
    // Drive 4 is now the highest present, so the count is 5.
    EXPECT_EQ(driveCount(), 5);
    EXPECT_EQ(driveEnumerationNames(),
              (std::vector<std::string>{"FILE\\Disk&Ven_Host&Prod_Image_File\\disk.img",
                                        "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV",
                                        "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV"}));
    const char marker[] = "state";
    // A write through the object shows up in a read through a drive handle, so both reach the same
    // object.
    ASSERT_TRUE(camera->write(0x100, marker, sizeof marker));
    EXPECT_EQ(readThroughHandle(2, 0x100, sizeof marker), std::string(marker, sizeof marker));
}

// A small sysfs tree: block entries are links into the device tree, as the
// kernel makes them.
class FakeSysfs {
  public:
    FakeSysfs() { std::filesystem::create_directories(block()); }

    std::string block() const { return dir_.file("sys/block"); }

    // Builds sys/devices/devicePath/name with dev and device attribute files, and links
    // sys/block/name to it with a relative path.
    void addDisk(const std::string& name, const std::string& devicePath, const std::string& dev,
                 const std::string& vendor, const std::string& model,
                 const std::string& type = "0") {
        const auto target = dir_.path() / "sys/devices" / devicePath / name;
        std::filesystem::create_directories(target / "device");
        write(target / "dev", dev);
        write(target / "device/vendor", vendor);
        write(target / "device/model", model);
        write(target / "device/rev", "1.00");
        write(target / "device/type", type);
        std::filesystem::create_symlink("../devices/" + devicePath + "/" + name,
                                        dir_.path() / "sys/block" / name);
    }

  private:
    static void write(const std::filesystem::path& file, const std::string& text) {
        // Each file ends in a newline, as sysfs attribute files do.
        std::ofstream(file) << text << "\n";
    }

    TempDir dir_;
};

TEST(HostDisks, RealWholeDisksInDeviceNumberOrder) {
    FakeSysfs sysfs;
    // The vendor and model carry trailing spaces, which must be trimmed from the names.
    sysfs.addDisk("sdb", "pci0000:00/0000:00:14.0/usb2/2-1/host6/target6:0:0/6:0:0:0/block", "8:16",
                  "KORVEL  ", "USB3.0 730QV    ");
    sysfs.addDisk("sdaa", "pci0000:00/0000:00:1f.2/ata3/host2/block", "65:160", "ATA", "Big Disk");
    sysfs.addDisk("sda", "pci0000:00/0000:00:1f.2/ata1/host0/block", "8:0", "ATA",
                  "Samsung SSD 860");
    // loop0 and zram0 sit under virtual, and sr0 below has type 5; all three are left out of the
    // list.
    sysfs.addDisk("loop0", "virtual/block", "7:0", "", "");
    sysfs.addDisk("zram0", "virtual/block", "252:0", "", "");
    sysfs.addDisk("sr0", "pci0000:00/0000:00:1f.2/ata2/host1/block", "11:0", "HL-DT-ST", "DVD",
                  "5");

    const auto disks = listHostDisks(sysfs.block(), "/devices");
    std::vector<std::string> names;
    for (const auto& disk : disks) {
        names.push_back(disk.kernelName);
    }
    // Order follows the dev numbers 8:0, 8:16 and 65:160, so sdaa comes after sdb rather than
    // before it as in name order.
    EXPECT_EQ(names, (std::vector<std::string>{"sda", "sdb", "sdaa"}));
    ASSERT_EQ(disks.size(), 3u);
    // The device path is the second argument followed by the kernel name.
    EXPECT_EQ(disks[1].devicePath, "/devices/sdb");
    EXPECT_EQ(disks[0].enumerationName, "SCSI\\Disk&Ven_ATA&Prod_Samsung_SSD_860&Rev_1.00\\sda");
    // A disk on a USB path is named USBSTOR and one on an ATA path SCSI.
    EXPECT_EQ(disks[1].enumerationName, "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_1.00\\sdb");
}

TEST(HostDisks, MissingSysfsListsNothing) {
    TempDir dir;
    // A missing block directory gives an empty list rather than an error.
    EXPECT_TRUE(listHostDisks(dir.file("nothing"), "/dev").empty());
}

}  // namespace
}  // namespace tavrin::platform
