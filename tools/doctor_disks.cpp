/*
 * Finds the camera among the machine's block disks and reports, as findings in the "disks" area,
 * whether the current user can use it. listDisks walks /sys/block through host.path and drops
 * virtual, optical and floppy devices. It marks a disk as the camera by its vendor, model and
 * revision. checkDisks reports every disk and runs checkCameraDisk on each camera. That check
 * tries a read-write open and then either examines the open descriptor for mounts, kernel holders
 * and locks, or explains the refusal from the node's owner, group and mode and the udev rule.
 */
#include "doctor_disks.h"

#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace tavrin::cli {

namespace {

namespace fs = std::filesystem;

// Folders searched for kUdevRuleName; finding the file in any one of them counts as installed.
constexpr const char* kRuleFolders[] = {"/etc/udev/rules.d", "/run/udev/rules.d",
                                        "/usr/lib/udev/rules.d", "/lib/udev/rules.d",
                                        "/usr/local/lib/udev/rules.d"};

// A /sys/block entry is a symlink into the device tree; targets under /virtual/ are not hardware
// disks and are skipped.
bool isRealWholeDisk(const fs::path& entry, const std::string& name) {
    std::error_code ec;
    const fs::path target = fs::read_symlink(entry, ec);
    if (!ec && target.string().find("/virtual/") != std::string::npos) {
        return false;
    }
    // Names starting with sr or fd are dropped by name; a device/type of 5 below drops other
    // optical drives.
    if (name.rfind("sr", 0) == 0 || name.rfind("fd", 0) == 0) {
        return false;
    }
    return readFirstLine((entry / "device" / "type").string()) != "5";  // optical
}

// The mount points of devicePath and its partitions.
std::vector<std::string> mountsOf(const DoctorHost& host, const std::string& devicePath) {
    std::ifstream in(host.path("/proc/mounts"));
    std::vector<std::string> found;
    std::string source;
    std::string point;
    std::string rest;
    // Each /proc/mounts line gives source and mount point first; the rest is read only to move on
    // to the next line.
    while (in >> source >> point && std::getline(in, rest)) {
        if (source.rfind(devicePath, 0) != 0) {
            continue;
        }
        // Keeps the disk and its partitions: for /dev/sdb, "/dev/sdb1" leaves "1"; for
        // /dev/nvme0n1, "/dev/nvme0n1p2" leaves "p2", and the p is stripped. "/dev/sdba1" leaves
        // "a1" and is skipped. An empty tail passes all_of, so a mount of the whole disk counts
        // too.
        std::string tail = source.substr(devicePath.size());
        if (!tail.empty() && tail.front() == 'p') {
            tail.erase(0, 1);
        }
        if (std::all_of(tail.begin(), tail.end(), [](char c) { return std::isdigit(c); })) {
            found.push_back(point + " (" + source + ")");
        }
    }
    return found;
}

bool hasHolders(const DoctorHost& host, const std::string& name) {
    std::error_code ec;
    const fs::path holders = host.path("/sys/block/" + name + "/holders");
    // A non-empty holders folder means another kernel device is built on this disk; a missing
    // folder counts as no holders.
    return fs::exists(holders, ec) && !fs::is_empty(holders, ec);
}

std::string joined(const std::vector<std::string>& parts) {
    std::string text;
    for (const std::string& part : parts) {
        text += (text.empty() ? "" : ", ") + part;
    }
    return text;
}

std::string nodeText(const DeviceNode& node) {
    return modeText(node.mode) + " " + node.ownerName + ":" + node.groupName;
}

// The checks of one camera disk the user can open: mounted, claimed, held.
void checkOpenedDisk(const DoctorHost& host, const DiskEntry& disk, int fd, bool direct,
                     DoctorReport& report) {
    const std::string where = disk.devicePath;
    // An opened disk always gets a Fine line for the open, followed by one line for each check.
    report.add({"disks", where, Verdict::Fine,
                std::string("opens read-write") + (direct ? " with O_DIRECT" : ""), ""});
    // checkCameraDisk drops O_DIRECT only after EINVAL, so its absence is a warning rather than a
    // problem.
    if (!direct) {
        report.add({"disks", where, Verdict::Warning,
                    "O_DIRECT refused: status polls may be answered from the page cache",
                    "use the camera's whole-disk device node, not a file or a partition"});
    }
    const std::vector<std::string> mounts = mountsOf(host, disk.devicePath);
    if (!mounts.empty()) {
        report.add({"disks", where, Verdict::Problem, "mounted at " + joined(mounts),
                    "unmount it (sudo umount " +
                        mounts.front().substr(0, mounts.front().find(' ')) + "); the udev rule " +
                        kUdevRuleName + " keeps desktops from mounting it again"});
    }
    if (hasHolders(host, disk.name)) {
        report.add({"disks", where, Verdict::Problem,
                    "claimed by the kernel for another device (sys/block/" + disk.name +
                        "/holders is not empty)",
                    "remove what was built on it (lsblk " + where + " shows it)"});
    }
    // LOCK_NB makes the probe return at once; EWOULDBLOCK means another open descriptor holds a
    // flock on the node.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        report.add({"disks", where, Verdict::Problem,
                    held ? "in use by another program"
                         : std::string("cannot be locked: ") + std::strerror(errno),
                    "close the other program that uses the camera (sudo fuser -v " + where +
                        " names it)"});
    } else {
        // The lock is released straight away, so the check leaves the disk free for the SDK.
        flock(fd, LOCK_UN);
        report.add({"disks", where, Verdict::Fine, "not in use by another program", ""});
    }
}

void checkCameraDisk(const DoctorHost& host, const DiskEntry& disk, DoctorReport& report) {
    const std::string node = host.path(disk.devicePath);
    bool direct = true;
    // O_DIRECT is tried first; only EINVAL triggers a second open without it, and any other
    // failure keeps errno for the analysis below.
    int fd = ::open(node.c_str(), O_RDWR | O_DIRECT | O_CLOEXEC);
    if (fd < 0 && errno == EINVAL) {
        direct = false;
        fd = ::open(node.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd >= 0) {
        checkOpenedDisk(host, disk, fd, direct, report);
        ::close(fd);
        return;
    }
    // errno is saved before stat, which can overwrite it.
    const int error = errno;
    struct stat info {};
    if (::stat(node.c_str(), &info) != 0) {
        report.add({"disks", disk.devicePath, Verdict::Problem, "the device node is missing",
                    "unplug and replug the camera; `sudo dmesg | tail` tells what the kernel saw"});
        return;
    }
    // Only access, permission and read-only errors go on to the ownership explanation; any other
    // error is reported with its text as is.
    if (error != EACCES && error != EPERM && error != EROFS) {
        report.add({"disks", disk.devicePath, Verdict::Problem,
                    std::string("cannot be opened read-write: ") + std::strerror(error),
                    "unplug and replug the camera; `sudo dmesg | tail` tells what the kernel saw"});
        return;
    }
    const DeviceNode device{info.st_uid, info.st_gid, userNameOf(info.st_uid),
                            groupNameOf(info.st_gid), info.st_mode};
    // Without a plugdev group, (gid_t)-1 is passed, which explainDeniedAccess never treats as the
    // rule's group.
    const group* plugdev = getgrnam("plugdev");
    report.add(explainDeniedAccess(disk.devicePath, device, host, udevRuleInstalled(host),
                                   plugdev != nullptr ? plugdev->gr_gid : static_cast<gid_t>(-1)));
}

}  // namespace

bool describesCameraDisk(const std::string& vendor, const std::string& model,
                         const std::string& revision) {
    const std::string text = vendor + "&" + model + "&" + revision;
    auto holds = [&text](const char* word) { return text.find(word) != std::string::npos; };
    // All three marker strings must appear somewhere in "vendor&model&revision", and any text
    // holding "DS" is excluded; the & separators keep words from joining across fields.
    return holds("KORVEL") && holds("USB3.0") && holds("730") && !holds("DS");
}

std::vector<DiskEntry> listDisks(const DoctorHost& host) {
    std::vector<DiskEntry> disks;
    std::error_code ec;
    // The error_code form ends the loop at the first failure instead of throwing, so an unreadable
    // /sys/block gives an empty list.
    for (fs::directory_iterator it(host.path("/sys/block"), ec), end; !ec && it != end;
         it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // Hidden entries and non-disks are skipped before any file under device/ is read.
        if (name.empty() || name[0] == '.' || !isRealWholeDisk(it->path(), name)) {
            continue;
        }
        DiskEntry disk;
        disk.name = name;
        disk.devicePath = "/dev/" + name;
        const fs::path device = it->path() / "device";
        disk.vendor = readFirstLine((device / "vendor").string());
        disk.model = readFirstLine((device / "model").string());
        disk.revision = readFirstLine((device / "rev").string());
        disk.camera = describesCameraDisk(disk.vendor, disk.model, disk.revision);
        disks.push_back(std::move(disk));
    }
    // Sorted by name so the report lists disks in a stable order, sda before sdb.
    std::sort(disks.begin(), disks.end(),
              [](const DiskEntry& a, const DiskEntry& b) { return a.name < b.name; });
    return disks;
}

bool udevRuleInstalled(const DoctorHost& host) {
    return std::any_of(std::begin(kRuleFolders), std::end(kRuleFolders), [&host](const char* dir) {
        // access with F_OK checks only that the rule file exists, not what it says.
        return ::access(host.path(std::string(dir) + "/" + kUdevRuleName).c_str(), F_OK) == 0;
    });
}

Finding explainDeniedAccess(const std::string& devicePath, const DeviceNode& node,
                            const DoctorHost& host, bool ruleInstalled, gid_t plugdev) {
    Finding finding{"disks", devicePath, Verdict::Problem,
                    "is " + nodeText(node) + ": " + host.userName + " cannot open it read-write",
                    ""};
    // The rule counts as applied when the node's group is plugdev and has both group read and
    // write, e.g. mode 0660 root:plugdev; (gid_t)-1 never matches.
    const bool ruleApplied = plugdev != static_cast<gid_t>(-1) && node.group == plugdev &&
                             (node.mode & (S_IRGRP | S_IWGRP)) == (S_IRGRP | S_IWGRP);
    // Causes are tried in order and only the first that holds is named: rule missing, rule not
    // applied, user not in plugdev. When none holds, the fix grants the user access on the node
    // directly.
    if (!ruleInstalled) {
        finding.detail += ", and the udev rule " + std::string(kUdevRuleName) + " is not installed";
        finding.fix = "install the package tavrin-tools, which carries /usr/lib/udev/rules.d/" +
                      std::string(kUdevRuleName) +
                      " (or copy the rule from the SDK's packaging folder into "
                      "/etc/udev/rules.d), then: " +
                      kUdevReload;
    } else if (!ruleApplied) {
        finding.detail += "; the udev rule is installed but was not applied to it";
        finding.fix = std::string(kUdevReload) + " (or unplug and replug the camera)";
    } else if (!host.inGroup(plugdev)) {
        finding.detail +=
            "; " + host.userName + " is not in the group plugdev and not at the machine's seat";
        finding.fix = "sudo usermod -aG plugdev " + host.userName + ", then log out and in again";
    } else {
        finding.fix = "sudo setfacl -m u:" + host.userName + ":rw " + devicePath +
                      " (until the camera is replugged)";
    }
    return finding;
}

void checkDisks(const DoctorHost& host, DoctorReport& report) {
    // TAVRIN_DRIVES only adds a note; the disks are still listed and checked below.
    if (const char* drives = std::getenv("TAVRIN_DRIVES"); drives != nullptr) {
        report.add({"disks", "TAVRIN_DRIVES", Verdict::Note,
                    std::string("set to \"") + drives +
                        "\": the SDK uses these drives instead of the disks below",
                    ""});
    }
    const std::vector<DiskEntry> disks = listDisks(host);
    int cameras = 0;
    for (const DiskEntry& disk : disks) {
        std::string identity;
        // Joins the non-empty fields among vendor, model and revision with single spaces, e.g.
        // "A", "" and "B" give "A B".
        for (const std::string* part : {&disk.vendor, &disk.model, &disk.revision}) {
            identity += part->empty() ? "" : (identity.empty() ? "" : " ") + *part;
        }
        identity = identity.empty() ? "(no vendor or model)" : identity;
        report.add({"disks", disk.devicePath, disk.camera ? Verdict::Fine : Verdict::Note,
                    (disk.camera ? "the camera: " : "not a camera: ") + identity, ""});
        if (disk.camera) {
            ++cameras;
            checkCameraDisk(host, disk, report);
        }
    }
    // Zero cameras gives a Warning; each camera that was found has already had its own checks.
    if (cameras == 0) {
        report.add(
            {"disks", "camera", Verdict::Warning,
             "no disk looks like the camera (disks seen: " + std::to_string(disks.size()) + ")",
             "plug the camera into a USB 3.0 port; to try the SDK without it, add --sim"});
    }
    // The rule is checked again for this summary line, whether or not a camera was found.
    const bool rule = udevRuleInstalled(host);
    report.add(
        {"disks", "udev rule", rule ? Verdict::Fine : Verdict::Warning,
         rule ? std::string(kUdevRuleName) + " is installed"
              : std::string(kUdevRuleName) + " is not installed: only root can use the camera",
         rule ? "" : "install the package tavrin-tools, then: " + std::string(kUdevReload)});
}

}  // namespace tavrin::cli
