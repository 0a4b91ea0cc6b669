// Host disks: direct I/O through bounce buffers, and the fall-back to
// buffered I/O where a file system refuses direct I/O.
#include "platform/storage/host_disk.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/platform_fixtures.h"

namespace tavrin::platform {
namespace {

using testing::TempDir;

constexpr size_t kImageSize = 3 * 4096 + 100;  // deliberately not a whole block

std::string pattern(size_t size, int seed) {
    std::string bytes(size, '\0');
    for (size_t i = 0; i < size; ++i) {
        bytes[i] = static_cast<char>((i * 31 + seed * 17 + i / 4096) & 0xFF);
    }
    return bytes;
}

bool fileSystemTakesDirectIo(const std::string& dir) {
    const std::string probe = dir + "/probe";
    const int fd = ::open(probe.c_str(), O_RDWR | O_CREAT | O_DIRECT | O_CLOEXEC, 0644);
    if (fd >= 0) {
        ::close(fd);
    }
    ::unlink(probe.c_str());
    return fd >= 0;
}

// Writes and reads ranges that start and end anywhere inside blocks and
// compares the file with a model of it after each; an empty string when all
// went well, else what went wrong.
std::string exerciseTransfers(const std::string& dir, bool expectDirect) {
    const std::string path = dir + "/disk.img";
    std::string model = pattern(kImageSize, 1);
    testing::writeWholeFile(path, model);
    auto disk = HostDisk::open(path, true, "name");
    if (!disk) {
        return "open failed";
    }
    if (disk->usesDirectIo() != expectDirect) {
        return "direct I/O " + std::to_string(disk->usesDirectIo());
    }
    struct Range {
        uint64_t offset;
        size_t length;
    };
    const Range ranges[] = {
        {0x200, 512},    {0, 4096},           {1, 10},
        {4095, 2},       {4000, 5000},        {8191, 1},
        {0, kImageSize}, {kImageSize - 5, 5}, {kImageSize - 10, 50},
    };
    int seed = 2;
    for (const auto& range : ranges) {
        const std::string label =
            " at " + std::to_string(range.offset) + "+" + std::to_string(range.length);
        const std::string data = pattern(range.length, seed++);
        if (!disk->write(range.offset, data.data(), data.size())) {
            return "write failed" + label;
        }
        if (model.size() < range.offset + range.length) {
            model.resize(range.offset + range.length);
        }
        model.replace(range.offset, range.length, data);
        if (testing::readWholeFile(path) != model) {
            return "file differs after write" + label;
        }
        std::string back(range.length, '\0');
        if (!disk->read(range.offset, back.data(), back.size()) || back != data) {
            return "read back differs" + label;
        }
    }
    if (disk->size() != model.size()) {
        return "size " + std::to_string(disk->size().value_or(0));
    }
    // Reads past the end fail whole; reads up to it succeed.
    char bytes[64];
    if (disk->read(model.size() - 10, bytes, 20) || !disk->read(model.size() - 10, bytes, 10)) {
        return "end of file";
    }
    // A change made behind the disk's back is seen by its next read.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC);
    const bool changed = fd >= 0 && ::pwrite(fd, "NEW", 3, 0x20) == 3;
    if (fd >= 0) {
        ::close(fd);
    }
    if (!changed || !disk->read(0x20, bytes, 3) || std::string(bytes, 3) != "NEW") {
        return "stale read";
    }
    return {};
}

TEST(HostDisk, UnalignedTransfersGoThroughBounceBuffers) {
    TempDir dir;
    EXPECT_EQ(exerciseTransfers(dir.path().string(), fileSystemTakesDirectIo(dir.path().string())),
              "");
}

TEST(HostDisk, MissingFilesAndDirectoriesDoNotOpen) {
    TempDir dir;
    EXPECT_EQ(HostDisk::open(dir.file("missing"), true, ""), nullptr);
    EXPECT_EQ(HostDisk::open(dir.path().string(), false, ""), nullptr);
    testing::writeWholeFile(dir.file("disk.img"), std::string(512, 'r'));
    auto readOnly = HostDisk::open(dir.file("disk.img"), false, "");
    ASSERT_NE(readOnly, nullptr);
    char byte = 0;
    EXPECT_TRUE(readOnly->read(0, &byte, 1));
    EXPECT_FALSE(readOnly->write(0, &byte, 1));
}

// Child process exit codes of the fall-back test.
constexpr int kPassed = 0;
constexpr int kNoRefusingFileSystem = 77;

// A file system that refuses O_DIRECT: tmpfs on kernels before 6.6, else a
// ramfs mounted in a private mount namespace of this child.
int fallBackInChild(const std::string& base) {
    if (!fileSystemTakesDirectIo("/dev/shm")) {
        TempDir shm("/dev/shm");
        const std::string result = exerciseTransfers(shm.path().string(), false);
        return result.empty() ? kPassed : 1;
    }
    if (::unshare(CLONE_NEWNS) != 0 && ::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return kNoRefusingFileSystem;
    }
    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr);
    if (::mount("none", base.c_str(), "ramfs", 0, nullptr) != 0) {
        return kNoRefusingFileSystem;
    }
    if (fileSystemTakesDirectIo(base)) {
        return kNoRefusingFileSystem;
    }
    const std::string result = exerciseTransfers(base, false);
    if (!result.empty()) {
        std::fprintf(stderr, "fall-back: %s\n", result.c_str());
        return 1;
    }
    return kPassed;
}

TEST(HostDisk, FallsBackToBufferedIoWhereDirectIoIsRefused) {
    TempDir dir;
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::_exit(fallBackInChild(dir.path().string()));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    if (WEXITSTATUS(status) == kNoRefusingFileSystem) {
        GTEST_SKIP() << "no file system here refuses direct I/O";
    }
    EXPECT_EQ(WEXITSTATUS(status), kPassed);
}

}  // namespace
}  // namespace tavrin::platform
