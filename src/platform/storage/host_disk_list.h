// The host's whole-disk block devices as sysfs lists them, and the disk
// enumeration texts that name them.
#pragma once

#include <string>
#include <vector>

namespace tavrin::platform {

struct HostDiskEntry {
    std::string kernelName;       // "sda"
    std::string devicePath;       // "/dev/sda"
    std::string enumerationName;  // "USBSTOR\Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_1.00\sdb"
};

// The real whole disks under sysBlockDir (normally "/sys/block"), sorted by
// their kernel device numbers. Virtual devices (loop, ram, zram, dm, md: all
// that sysfs places under devices/virtual) and optical and floppy drives are
// left out. Device paths are devDir + "/" + the kernel name.
std::vector<HostDiskEntry> listHostDisks(const std::string& sysBlockDir = "/sys/block",
                                         const std::string& devDir = "/dev");

// The enumeration text for a disk's sysfs directory (sysBlockDir + name):
// "<bus>\Disk&Ven_<vendor>&Prod_<model>&Rev_<revision>\<name>", the bus being
// USBSTOR for a disk behind USB and SCSI otherwise, spaces turned into '_'.
std::string hostDiskEnumerationName(const std::string& sysBlockDir, const std::string& name);

// A file that stands in for a disk may describe the disk as the kernel
// describes a real one, in extended attributes of the file: vendor, model
// and revision. The camera emulator's file carries them ("KORVEL",
// "USB3.0 730QV", "1.00"); so can an image file (setfattr -n
// user.tavrin.vendor -v KORVEL FILE). They only name the disk in the disk
// enumeration: a camera is still taken only where its identification sector
// answers, and block devices are always named by the kernel alone.
inline constexpr const char* kDiskVendorAttribute = "user.tavrin.vendor";
inline constexpr const char* kDiskModelAttribute = "user.tavrin.model";
inline constexpr const char* kDiskRevisionAttribute = "user.tavrin.revision";

// The enumeration text for a path named in TAVRIN_DRIVES: the block device's
// own text when path is one; for a file with a vendor and a model attribute
// "FILE\Disk&Ven_<vendor>&Prod_<model>&Rev_<revision>\<file name>", else
// "FILE\Disk&Ven_Host&Prod_Image_File\<file name>".
std::string enumerationNameForPath(const std::string& path);

}  // namespace tavrin::platform
