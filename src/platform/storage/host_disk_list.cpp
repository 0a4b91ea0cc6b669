/*
 * Walks the host's sysfs block directory, keeps only real whole disks, names each one from the
 * vendor, model and revision files that sysfs gives its device, and sorts the result by kernel
 * device number. A single path is named the same way when it is a block device that sysfs knows,
 * found through its major and minor numbers. Any other path is named as an image file, from its
 * extended attributes where both a vendor and a model are set, else with a fixed text. Every field
 * passes through sanitise, so that no field can add a separator to the text.
 */
#include "platform/storage/host_disk_list.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/xattr.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <tuple>

namespace tavrin::platform {

namespace {

namespace fs = std::filesystem;

// Most characters sanitise keeps from one field. fileAttribute reads at most twice this, and
// getxattr fails on a longer attribute, so such an attribute gives an empty field rather than a
// cut one.
constexpr size_t kFieldLimit = 64;

// Only the first line is kept, without its newline; a missing or unreadable file gives an empty
// string.
std::string readSysfsText(const fs::path& file) {
    std::ifstream in(file);
    std::string text;
    std::getline(in, text);
    return text;
}

// Trimmed, printable, spaces and '&' or '\' (the separators of the text)
// turned into '_'.
std::string sanitise(const std::string& raw) {
    // Trimming comes first, so a field such as "  ATA  Disk&1\n" becomes "ATA__Disk_1": inner
    // spaces stay, each turned into '_'.
    size_t first = 0;
    size_t last = raw.size();
    while (first < last && std::isspace(static_cast<unsigned char>(raw[first]))) {
        ++first;
    }
    while (last > first && std::isspace(static_cast<unsigned char>(raw[last - 1]))) {
        --last;
    }
    std::string out;
    // The limit counts the characters kept, not the ones read, so dropped control bytes take no
    // room.
    for (size_t i = first; i < last && out.size() < kFieldLimit; ++i) {
        const auto c = static_cast<unsigned char>(raw[i]);
        if (c < 0x20 || c >= 0x7F) {
            continue;
        }
        out.push_back(c == ' ' || c == '&' || c == '\\' ? '_' : static_cast<char>(c));
    }
    return out;
}

// The sysfs "dev" file holds "major:minor", for example "8:16" gives 8 and 16; any other text
// makes the disk unnumbered.
bool parseDeviceNumber(const std::string& text, unsigned& major, unsigned& minor) {
    return std::sscanf(text.c_str(), "%u:%u", &major, &minor) == 2;
}

std::string enumerationNameFromSysfs(const fs::path& diskDir, const std::string& name) {
    std::error_code ec;
    // The canonical path is the device's place in the sysfs device tree. Any "/usb" in it (also
    // "/usb1" and the like) makes the bus USBSTOR; when it cannot be resolved, the bus is SCSI.
    const fs::path resolved = fs::canonical(diskDir, ec);
    const std::string where = ec ? std::string() : resolved.string();
    const bool usb = where.find("/usb") != std::string::npos;
    const fs::path device = diskDir / "device";
    // Missing vendor, model or revision files give empty fields, for example
    // "SCSI\Disk&Ven_&Prod_&Rev_\sda".
    return std::string(usb ? "USBSTOR" : "SCSI") + "\\Disk&Ven_" +
           sanitise(readSysfsText(device / "vendor")) + "&Prod_" +
           sanitise(readSysfsText(device / "model")) + "&Rev_" +
           sanitise(readSysfsText(device / "rev")) + "\\" + sanitise(name);
}

bool isRealWholeDisk(const fs::path& entry, const std::string& name) {
    std::error_code ec;
    // Entries under /sys/block are normally links such as "../devices/virtual/block/loop0". For
    // anything that is not a link, the canonical path is used. If that fails as well, the path is
    // empty and the disk is not counted as virtual.
    const fs::path target = fs::read_symlink(entry, ec);
    const std::string where = ec ? fs::canonical(entry, ec).string() : target.string();
    if (where.find("/virtual/") != std::string::npos) {
        return false;
    }
    if (name.rfind("sr", 0) == 0 || name.rfind("fd", 0) == 0) {
        return false;
    }
    // SCSI peripheral type 5 is an optical drive.
    return readSysfsText(entry / "device" / "type") != "5";
}

}  // namespace

std::string hostDiskEnumerationName(const std::string& sysBlockDir, const std::string& name) {
    return enumerationNameFromSysfs(fs::path(sysBlockDir) / name, name);
}

std::vector<HostDiskEntry> listHostDisks(const std::string& sysBlockDir,
                                         const std::string& devDir) {
    struct Found {
        bool numbered;
        unsigned major;
        unsigned minor;
        HostDiskEntry entry;
    };
    std::vector<Found> found;
    std::error_code ec;
    // An error opening or advancing the directory ends the walk quietly, with the disks found so
    // far; a missing directory gives an empty list.
    for (fs::directory_iterator it(sysBlockDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || !isRealWholeDisk(it->path(), name)) {
            continue;
        }
        Found f{};
        // A disk whose dev file is missing or unparsable is still listed, after all numbered ones.
        f.numbered = parseDeviceNumber(readSysfsText(it->path() / "dev"), f.major, f.minor);
        f.entry.kernelName = name;
        f.entry.devicePath = devDir + "/" + name;
        f.entry.enumerationName = enumerationNameFromSysfs(it->path(), name);
        found.push_back(std::move(f));
    }
    // Numbered disks come first, ordered by major and then minor; unnumbered disks and equal
    // numbers are ordered by kernel name. For example sdb (8:16) precedes sdc (8:32), and nvme0n1
    // (259:0) follows both.
    std::sort(found.begin(), found.end(), [](const Found& a, const Found& b) {
        if (a.numbered != b.numbered) {
            return a.numbered;
        }
        if (a.numbered && (a.major != b.major || a.minor != b.minor)) {
            return std::tie(a.major, a.minor) < std::tie(b.major, b.minor);
        }
        return a.entry.kernelName < b.entry.kernelName;
    });
    std::vector<HostDiskEntry> disks;
    disks.reserve(found.size());
    for (auto& f : found) {
        disks.push_back(std::move(f.entry));
    }
    return disks;
}

namespace {

// An extended attribute of the file at path, or empty.
std::string fileAttribute(const std::string& path, const char* name) {
    char value[kFieldLimit * 2];
    // getxattr fails, with an empty result, when the attribute is absent, unsupported or longer
    // than the buffer.
    const ssize_t n = ::getxattr(path.c_str(), name, value, sizeof value);
    return n > 0 ? std::string(value, static_cast<size_t>(n)) : std::string();
}

}  // namespace

std::string enumerationNameForPath(const std::string& path) {
    struct stat info {};
    // /sys/dev/block/<major>:<minor> is a link to the device's sysfs directory, and its last
    // component is the kernel name. A node such as a by-id link therefore still ends in a name
    // like "sdb". A block device with no such directory falls through and is named as a file.
    if (::stat(path.c_str(), &info) == 0 && S_ISBLK(info.st_mode)) {
        const std::string dir = "/sys/dev/block/" + std::to_string(major(info.st_rdev)) + ":" +
                                std::to_string(minor(info.st_rdev));
        std::error_code ec;
        const fs::path resolved = fs::canonical(dir, ec);
        if (!ec) {
            return enumerationNameFromSysfs(resolved, resolved.filename().string());
        }
    }
    const std::string fileName = sanitise(fs::path(path).filename().string());
    const std::string vendor = sanitise(fileAttribute(path, kDiskVendorAttribute));
    const std::string model = sanitise(fileAttribute(path, kDiskModelAttribute));
    // Vendor and model must both be set for the descriptive form; the revision may be empty.
    if (!vendor.empty() && !model.empty()) {
        return "FILE\\Disk&Ven_" + vendor + "&Prod_" + model + "&Rev_" +
               sanitise(fileAttribute(path, kDiskRevisionAttribute)) + "\\" + fileName;
    }
    return "FILE\\Disk&Ven_Host&Prod_Image_File\\" + fileName;
}

}  // namespace tavrin::platform
