// The disks checks of `tavrin doctor`: which whole disks the SDK sees, which
// of them look like the camera, and whether this user can use each camera
// disk as the SDK does (read-write, O_DIRECT, nobody else holding it).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include "doctor_host.h"
#include "doctor_report.h"

namespace tavrin::cli {

// The udev rule that gives the user the camera's disk.
constexpr char kUdevRuleName[] = "70-tavrin-730qv.rules";
constexpr char kUdevReload[] =
    "sudo udevadm control --reload && sudo udevadm trigger --subsystem-match=block";

struct DiskEntry {
    std::string name;        // "sdb"
    std::string devicePath;  // "/dev/sdb", as the system names it
    std::string vendor;
    std::string model;
    std::string revision;
    bool camera = false;
};

// The camera's disk names its maker, the bus and the model in its vendor,
// model and revision texts, and never "DS" (another product of the maker).
bool describesCameraDisk(const std::string& vendor, const std::string& model,
                         const std::string& revision);

// The real whole disks under the host's sys/block, in name order: virtual
// devices, optical and floppy drives left out, as the SDK does.
std::vector<DiskEntry> listDisks(const DoctorHost& host);

struct DeviceNode {
    uid_t owner = 0;
    gid_t group = 0;
    std::string ownerName;
    std::string groupName;
    mode_t mode = 0;
};

// Why the user cannot open the camera disk's node read-write, and the fix.
// plugdev is the group the udev rule gives the disk ((gid_t)-1: no such group).
Finding explainDeniedAccess(const std::string& devicePath, const DeviceNode& node,
                            const DoctorHost& host, bool ruleInstalled, gid_t plugdev);

// True when one of udev's rule folders under the host's root holds the rule.
bool udevRuleInstalled(const DoctorHost& host);

void checkDisks(const DoctorHost& host, DoctorReport& report);

}  // namespace tavrin::cli
