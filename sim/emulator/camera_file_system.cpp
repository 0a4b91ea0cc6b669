/*
 * Serves a simulated camera as one regular file of a FUSE file system. serveCamera hands the
 * camera to fuse_new as private data, and every callback reaches it again through
 * fuse_get_context. The root directory lists only the disk file, and the attribute, open, read,
 * write, truncate and extended-attribute callbacks answer for that path alone. Reads and writes
 * first apply any plug request left by the SIGUSR1 or SIGUSR2 handlers, then clip the transfer to
 * the disk's size before passing it to the camera. Caching is switched off both in the init
 * callback and for each opened file.
 */
#include "sim/emulator/camera_file_system.h"

#define FUSE_USE_VERSION 35
#include <fuse.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/storage/host_disk_list.h"

namespace tavrin::sim {

namespace {

// The path as FUSE passes it, relative to the mount point; it has to name the same entry as
// kEmulatedDiskName, which readDirectory lists, or the listed file would not be found.
constexpr std::string_view kDiskPath = "/disk";

struct Attribute {
    const char* name;
    const char* value;
};
// Served by getExtendedAttribute and listed in this order by listExtendedAttributes; the names are
// shared with host_disk_list.h.
constexpr Attribute kAttributes[] = {
    {platform::kDiskVendorAttribute, "KORVEL"},
    {platform::kDiskModelAttribute, "USB3.0 730QV"},
    {platform::kDiskRevisionAttribute, "1.00"},
};

// Plug requests from the signal handlers, applied by the next request.
enum PlugRequest : int { kNone = 0, kUnplug = 1, kReplug = 2 };
// The handlers only store into this atomic, because a signal can interrupt any instruction; the
// assertion below makes sure that store takes no lock the interrupted thread might hold.
std::atomic<int> pendingPlug{kNone};
static_assert(std::atomic<int>::is_always_lock_free);

void onUnplugSignal(int) {
    pendingPlug.store(kUnplug);
}
void onReplugSignal(int) {
    pendingPlug.store(kReplug);
}

// Valid only inside a FUSE callback: private_data is the pointer given to fuse_new, and
// serveCamera's shared_ptr keeps the camera alive for the whole loop.
SimulatedCamera& camera() {
    return *static_cast<SimulatedCamera*>(fuse_get_context()->private_data);
}

void applyPlugRequest() {
    // exchange takes and clears the request in one step, so a signal arriving afterwards waits for
    // the next request; of two signals before one request, only the later counts.
    switch (pendingPlug.exchange(kNone)) {
        case kUnplug:
            camera().unplug();
            break;
        case kReplug:
            camera().replug();
            break;
        default:
            break;
    }
}

// An unknown size reads as 0: the file is then empty and every transfer clips to nothing.
uint64_t diskBytes() {
    return camera().size().value_or(0);
}

// st_size follows the camera's current size on every call, since attr_timeout is 0.
int getAttributes(const char* path, struct stat* info, fuse_file_info*) {
    std::memset(info, 0, sizeof *info);
    if (path == std::string_view("/")) {
        info->st_mode = S_IFDIR | 0755;
        info->st_nlink = 2;
        return 0;
    }
    if (path != kDiskPath) {
        return -ENOENT;
    }
    info->st_mode = S_IFREG | 0660;
    info->st_nlink = 1;
    info->st_size = static_cast<off_t>(diskBytes());
    info->st_blksize = static_cast<blksize_t>(kSectorSize);
    return 0;
}

int readDirectory(const char* path, void* entries, fuse_fill_dir_t fill, off_t, fuse_file_info*,
                  fuse_readdir_flags) {
    if (path != std::string_view("/")) {
        return -ENOENT;
    }
    fill(entries, ".", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(entries, "..", nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    fill(entries, kEmulatedDiskName, nullptr, 0, static_cast<fuse_fill_dir_flags>(0));
    return 0;
}

// O_TRUNC is refused because the disk's size is fixed; direct_io passes each read and write
// through to readDisk and writeDisk.
int openDisk(const char* path, fuse_file_info* file) {
    if (path != kDiskPath) {
        return -ENOENT;
    }
    if ((file->flags & O_TRUNC) != 0) {
        return -EPERM;
    }
    file->direct_io = 1;
    file->keep_cache = 0;
    return 0;
}

// Transfers end at the end of the disk; one that starts past it moves nothing.
size_t clippedLength(off_t offset, size_t length) {
    // For a 1,048,576-byte disk, a 4096-byte request at offset 1,046,528 gives 2048; at offset
    // 1,048,576 it gives 0.
    const uint64_t bytes = diskBytes();
    if (offset < 0 || static_cast<uint64_t>(offset) >= bytes) {
        return 0;
    }
    return static_cast<size_t>(std::min<uint64_t>(length, bytes - static_cast<uint64_t>(offset)));
}

int readDisk(const char*, char* buffer, size_t length, off_t offset, fuse_file_info*) {
    // Applied before the transfer, so a signal received before this request already affects it. A
    // read at or past the end returns 0 bytes, which the caller sees as end of file.
    applyPlugRequest();
    const size_t count = clippedLength(offset, length);
    if (count == 0) {
        return 0;
    }
    if (!camera().read(static_cast<uint64_t>(offset), buffer, count)) {
        return -EIO;
    }
    return static_cast<int>(count);
}

int writeDisk(const char*, const char* buffer, size_t length, off_t offset, fuse_file_info*) {
    applyPlugRequest();
    const size_t count = clippedLength(offset, length);
    // Writes are all or nothing: any part past the end, including a start past it, gives ENOSPC
    // and nothing is written.
    if (count != length) {
        return -ENOSPC;
    }
    if (!camera().write(static_cast<uint64_t>(offset), buffer, count)) {
        return -EIO;
    }
    return static_cast<int>(count);
}

// The disk's size never changes; opening for writing may ask to keep it.
int truncateDisk(const char* path, off_t size, fuse_file_info*) {
    if (path != kDiskPath) {
        return -ENOENT;
    }
    return static_cast<uint64_t>(size) == diskBytes() ? 0 : -EPERM;
}

// The getxattr and listxattr convention: size 0 asks only for the length, a smaller buffer gives
// ERANGE, and no terminating NUL is added.
int copyAttribute(std::string_view text, char* value, size_t size) {
    if (size == 0) {
        return static_cast<int>(text.size());
    }
    if (size < text.size()) {
        return -ERANGE;
    }
    std::memcpy(value, text.data(), text.size());
    return static_cast<int>(text.size());
}

int getExtendedAttribute(const char* path, const char* name, char* value, size_t size) {
    if (path != kDiskPath) {
        return -ENODATA;
    }
    for (const Attribute& attribute : kAttributes) {
        if (std::string_view(name) == attribute.name) {
            return copyAttribute(attribute.value, value, size);
        }
    }
    return -ENODATA;
}

int listExtendedAttributes(const char* path, char* list, size_t size) {
    std::string names;
    // The names follow one another, each ending in NUL; other paths get an empty list.
    if (path == kDiskPath) {
        for (const Attribute& attribute : kAttributes) {
            names.append(attribute.name);
            names.push_back('\0');
        }
    }
    return copyAttribute(names, list, size);
}

void* initialise(fuse_conn_info*, fuse_config* config) {
    // Nothing may be cached: the camera's sectors change by themselves.
    config->direct_io = 1;
    config->kernel_cache = 0;
    config->attr_timeout = 0;
    config->entry_timeout = 0;
    config->negative_timeout = 0;
    // The return value becomes private_data for later callbacks, so the camera pointer is handed
    // on unchanged.
    return fuse_get_context()->private_data;
}

fuse_operations operations() {
    // Every other operation stays null, so no file can be created, removed or renamed.
    fuse_operations ops{};
    ops.getattr = getAttributes;
    ops.readdir = readDirectory;
    ops.open = openDisk;
    ops.read = readDisk;
    ops.write = writeDisk;
    ops.truncate = truncateDisk;
    ops.getxattr = getExtendedAttribute;
    ops.listxattr = listExtendedAttributes;
    ops.init = initialise;
    return ops;
}

// A FUSE mount whose server died answers ENOTCONN until it is detached.
void detachStaleMount(const std::string& mountPoint) {
    struct stat info {};
    // Other stat failures, such as a missing directory, are left for fuse_mount to report.
    if (::stat(mountPoint.c_str(), &info) != 0 && errno == ENOTCONN) {
        ::umount2(mountPoint.c_str(), MNT_DETACH);
    }
}

// Called after fuse_set_signal_handlers, which takes the termination signals; these two are
// separate.
void installPlugSignals() {
    struct sigaction action {};
    sigemptyset(&action.sa_mask);
    action.sa_handler = onUnplugSignal;
    ::sigaction(SIGUSR1, &action, nullptr);
    action.sa_handler = onReplugSignal;
    ::sigaction(SIGUSR2, &action, nullptr);
}

}  // namespace

int serveCamera(const std::string& mountPoint, std::shared_ptr<SimulatedCamera> simulated) {
    detachStaleMount(mountPoint);
    // argv[0] and the source and type shown in the mount table.
    std::vector<std::string> words = {"tavrin-camera-emulator", "-o", "fsname=tavrin-camera", "-o",
                                      "subtype=tavrin"};
    std::vector<char*> argv;
    for (auto& word : words) {
        argv.push_back(word.data());
    }
    fuse_args args = FUSE_ARGS_INIT(static_cast<int>(argv.size()), argv.data());
    const fuse_operations ops = operations();
    fuse* session = fuse_new(&args, &ops, sizeof ops, simulated.get());
    if (session == nullptr) {
        std::fprintf(stderr, "tavrin-camera-emulator: cannot set up the file system\n");
        return 1;
    }
    // Stays 1 unless the loop runs and ends cleanly; the file system is unmounted whenever
    // mounting succeeded, even if the signal handlers could not be set.
    int status = 1;
    if (fuse_mount(session, mountPoint.c_str()) != 0) {
        std::fprintf(stderr, "tavrin-camera-emulator: cannot mount %s\n", mountPoint.c_str());
    } else {
        if (fuse_set_signal_handlers(fuse_get_session(session)) == 0) {
            installPlugSignals();
            status = fuse_loop(session) == 0 ? 0 : 1;
            fuse_remove_signal_handlers(fuse_get_session(session));
        }
        fuse_unmount(session);
    }
    fuse_destroy(session);
    fuse_opt_free_args(&args);
    return status;
}

}  // namespace tavrin::sim
