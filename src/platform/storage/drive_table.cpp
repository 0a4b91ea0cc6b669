/*
 * Maps drive numbers to disks from two sources. Drives attached by code are one source; the
 * environment is the other, read lazily once under the mutex: TAVRIN_DRIVES, or else the host disk
 * list, with TAVRIN_SIM_CAMERAS on top. A lookup tries attached drives first, then the
 * environment. There, a simulated camera is made once by the registered factory and shared. A host
 * disk or image is opened anew on each call. Every call that can run outside code (a factory,
 * HostDisk::open, enumerationName) runs with the mutex released.
 */
#include "platform/storage/drive_table.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <set>
#include <utility>

#include "platform/storage/host_disk.h"
#include "platform/storage/host_disk_list.h"

namespace tavrin::platform {

namespace {

constexpr int kLargestDriveNumber = 999;

// A drive that comes from the host or the environment.
struct EnvironmentDrive {
    EnvironmentDrive() = default;
    EnvironmentDrive(std::string diskPath, std::string name)
        : path(std::move(diskPath)), enumerationName(std::move(name)) {}

    std::string path;  // host disk or image file, opened for each handle
    std::string enumerationName;
    bool simulated = false;               // named in TAVRIN_SIM_CAMERAS
    std::shared_ptr<BlockDevice> camera;  // the simulated camera, once made
};

struct DriveTable {
    std::mutex mutex;
    bool environmentRead = false;
    // Set by useExplicitDriveTable: the environment is then never read, and only attached drives
    // exist.
    bool explicitOnly = false;
    // An attached drive hides an environment drive of the same number.
    std::map<int, std::shared_ptr<BlockDevice>> attached;
    std::map<int, EnvironmentDrive> environment;
    // Makes the simulated cameras; until one is set, a camera named in TAVRIN_SIM_CAMERAS is not
    // present.
    std::function<std::shared_ptr<BlockDevice>()> factory;
};

// Never destroyed: a simulated camera may register its factory from a static
// initializer, before or after this is first used, and a drive may be opened
// from another static object's destructor.
DriveTable& table() {
    static DriveTable* const instance = new DriveTable;
    return *instance;
}

std::string trimmed(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return {};
    }
    const auto last = text.find_last_not_of(" \t");
    return text.substr(first, last - first + 1);
}

// Accepts one to three decimal digits after trimming, so " 12 " gives 12, while "1000", "-1", "1a"
// and "" fail.
bool parseDriveNumber(const std::string& text, int& number) {
    const std::string digits = trimmed(text);
    if (digits.empty() || digits.size() > 3) {
        return false;
    }
    int value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    number = value;
    return value <= kLargestDriveNumber;
}

// Empty parts are kept: "a,,b" gives "a", "", "b", and "" gives one empty part. The callers skip
// parts that do not parse.
std::vector<std::string> splitCommas(const std::string& text) {
    std::vector<std::string> parts;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// Reads TAVRIN_DRIVES (or lists the host disks) and TAVRIN_SIM_CAMERAS once.
// The caller holds the table's mutex.
void readEnvironment(DriveTable& t) {
    if (t.environmentRead) {
        return;
    }
    t.environmentRead = true;
    if (t.explicitOnly) {
        return;
    }
    // A set TAVRIN_DRIVES, even an empty one, replaces the host disk list entirely.
    if (const char* map = std::getenv("TAVRIN_DRIVES")) {
        for (auto& [number, path] : parseDriveMap(map)) {
            t.environment[number] = EnvironmentDrive{path, enumerationNameForPath(path)};
        }
    } else {
        const auto disks = listHostDisks();
        // Host disks are numbered 0, 1, ... in the order listHostDisks gives them, up to number
        // 999.
        for (size_t i = 0; i < disks.size() && i <= kLargestDriveNumber; ++i) {
            t.environment[static_cast<int>(i)] =
                EnvironmentDrive{disks[i].devicePath, disks[i].enumerationName};
        }
    }
    // A camera number replaces whatever disk the map or the host list put at that number.
    if (const char* cameras = std::getenv("TAVRIN_SIM_CAMERAS")) {
        for (int number : parseDriveNumbers(cameras)) {
            EnvironmentDrive drive;
            drive.simulated = true;
            t.environment[number] = std::move(drive);
        }
    }
}

// The simulated camera at number, made on first use. The factory runs
// without the mutex held, so that it may use the drive table itself.
std::shared_ptr<BlockDevice> simulatedCamera(DriveTable& t, std::unique_lock<std::mutex>& lock,
                                             int number) {
    auto it = t.environment.find(number);
    if (it == t.environment.end() || !it->second.simulated) {
        return nullptr;
    }
    // Without a factory, null is returned and nothing is stored, so a factory set later is still
    // used.
    if (it->second.camera || !t.factory) {
        return it->second.camera;
    }
    auto factory = t.factory;
    lock.unlock();
    std::shared_ptr<BlockDevice> camera;
    try {
        camera = factory();
    } catch (...) {
        // A factory that throws counts as no camera; nothing is stored, so the next use tries
        // again.
        camera = nullptr;
    }
    lock.lock();
    // The entry is looked up again because, while the mutex was released, the map may have
    // changed, e.g. through a detach or useExplicitDriveTable.
    it = t.environment.find(number);
    if (it == t.environment.end() || !it->second.simulated) {
        return nullptr;
    }
    // If another thread stored a camera meanwhile, that one is kept and this one is dropped, so
    // every caller shares one camera per number.
    if (!it->second.camera) {
        it->second.camera = std::move(camera);
    }
    return it->second.camera;
}

}  // namespace

void attachDrive(int number, std::shared_ptr<BlockDevice> disk) {
    // A null disk means the drive is detached.
    if (!disk) {
        detachDrive(number);
        return;
    }
    DriveTable& t = table();
    std::lock_guard lock(t.mutex);
    t.attached[number] = std::move(disk);
}

void detachDrive(int number) {
    DriveTable& t = table();
    std::lock_guard lock(t.mutex);
    // The environment is read before erasing, so a later first read cannot bring back the drive
    // detached here.
    readEnvironment(t);
    t.attached.erase(number);
    t.environment.erase(number);
}

void useExplicitDriveTable() {
    DriveTable& t = table();
    std::lock_guard lock(t.mutex);
    t.explicitOnly = true;
    // Marking the environment as read keeps readEnvironment from filling it; attached drives stay.
    t.environmentRead = true;
    t.environment.clear();
}

void useEnvironmentDriveTable() {
    DriveTable& t = table();
    std::lock_guard lock(t.mutex);
    t.explicitOnly = false;
    // The next use reads the environment afresh, and the cameras already made are dropped with
    // their entries; attached drives stay.
    t.environmentRead = false;
    t.environment.clear();
}

std::shared_ptr<BlockDevice> openDrive(int number, bool writable) {
    DriveTable& t = table();
    std::unique_lock lock(t.mutex);
    readEnvironment(t);
    // An attached drive is returned as it is and writable does not apply to it.
    if (auto it = t.attached.find(number); it != t.attached.end()) {
        return it->second;
    }
    auto it = t.environment.find(number);
    if (it == t.environment.end()) {
        return nullptr;
    }
    if (it->second.simulated) {
        return simulatedCamera(t, lock, number);
    }
    // Path and name are copied before unlocking, since the entry may be erased once HostDisk::open
    // runs without the mutex.
    const std::string path = it->second.path;
    std::string name = it->second.enumerationName;
    lock.unlock();
    return HostDisk::open(path, writable, std::move(name));
}

std::shared_ptr<BlockDevice> driveAt(int number) {
    return openDrive(number, true);
}

// The result is one past the highest present number, not a count: drives 0 and 5 give 6. A
// simulated camera counts only once it is made or a factory exists to make it.
int driveCount() {
    DriveTable& t = table();
    std::lock_guard lock(t.mutex);
    readEnvironment(t);
    int count = 0;
    for (const auto& [number, disk] : t.attached) {
        count = std::max(count, number + 1);
    }
    for (const auto& [number, drive] : t.environment) {
        if (!drive.simulated || drive.camera || t.factory) {
            count = std::max(count, number + 1);
        }
    }
    return count;
}

std::vector<std::string> driveEnumerationNames() {
    DriveTable& t = table();
    std::unique_lock lock(t.mutex);
    readEnvironment(t);
    // Numbers are gathered into a set first because simulatedCamera may release the mutex and
    // change the maps mid-loop. The set's ascending order gives the order of the values "0", "1",
    // and so on.
    std::set<int> numbers;
    for (const auto& entry : t.attached) {
        numbers.insert(entry.first);
    }
    for (const auto& entry : t.environment) {
        numbers.insert(entry.first);
    }
    // Either a disk to ask for its name or the name itself, per drive.
    std::vector<std::pair<std::shared_ptr<BlockDevice>, std::string>> present;
    for (int number : numbers) {
        if (auto it = t.attached.find(number); it != t.attached.end()) {
            present.emplace_back(it->second, std::string());
            continue;
        }
        auto it = t.environment.find(number);
        // A drive erased while the mutex was released is skipped.
        if (it == t.environment.end()) {
            continue;
        }
        if (!it->second.simulated) {
            present.emplace_back(nullptr, it->second.enumerationName);
        } else if (auto camera = simulatedCamera(t, lock, number)) {
            present.emplace_back(std::move(camera), std::string());
        }
    }
    // enumerationName is called without the mutex, so a disk may use the drive table while
    // answering.
    lock.unlock();
    std::vector<std::string> names;
    names.reserve(present.size());
    for (auto& [disk, name] : present) {
        names.push_back(disk ? disk->enumerationName() : std::move(name));
    }
    return names;
}

void setSimulatedCameraFactory(std::function<std::shared_ptr<BlockDevice>()> factory) {
    DriveTable& t = table();
    std::lock_guard lock(t.mutex);
    t.factory = std::move(factory);
}

// An entry looks like "0=/dev/sdb" or " 2 = disk.img". The number and path are trimmed, and the
// path is everything after the first '='. Entries without '=', with a bad number or with an empty
// path are skipped, and a repeated number keeps its last path.
std::map<int, std::string> parseDriveMap(const std::string& text) {
    std::map<int, std::string> drives;
    for (const std::string& entry : splitCommas(text)) {
        const size_t equals = entry.find('=');
        int number = 0;
        if (equals == std::string::npos || !parseDriveNumber(entry.substr(0, equals), number)) {
            continue;
        }
        std::string path = trimmed(entry.substr(equals + 1));
        if (!path.empty()) {
            drives[number] = std::move(path);
        }
    }
    return drives;
}

// Invalid entries are skipped and repeats stay in order, e.g. "1, x,1" gives 1, 1.
std::vector<int> parseDriveNumbers(const std::string& text) {
    std::vector<int> numbers;
    for (const std::string& entry : splitCommas(text)) {
        int number = 0;
        if (parseDriveNumber(entry, number)) {
            numbers.push_back(number);
        }
    }
    return numbers;
}

}  // namespace tavrin::platform
