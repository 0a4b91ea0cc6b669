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

// The enumeration text for a path named in TAVRIN_DRIVES: the block device's
// own text when path is one, else "FILE\Disk&Ven_Host&Prod_Image_File\<file name>".
std::string enumerationNameForPath(const std::string& path);

}  // namespace tavrin::platform
