// One program per disk: the lock that a process holds on a disk while it
// uses it, as another program sees it (flock on a descriptor of its own).
#include "platform/storage/process_disk_lock.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "platform/platform_fixtures.h"
#include "platform/storage/drive_table.h"
#include "platform/storage/file_services.h"
#include "platform/storage/host_disk.h"

namespace tavrin::platform {
namespace {

using testing::TempDir;

// Another program's view: whether it could take the disk at path now.
bool freeForAnotherProgram(const std::string& path) {
    // Uses a descriptor of its own: flock locks belong to an open file description, so this probe
    // conflicts with a lock held through any other open of the file.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return false;
    }
    // A non-blocking exclusive try. Success means nobody else holds the file, and the close then
    // drops the lock again.
    const bool taken = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    ::close(fd);
    return taken;
}

TEST(ProcessDiskLock, HandlesOfOneProcessShareItUntilTheLastGoes) {
    TempDir dir;
    const std::string path = dir.file("disk.img");
    testing::writeWholeFile(path, std::string(4096, 'd'));
    auto first = HostDisk::open(path, true, "disk");
    auto second = HostDisk::open(path, true, "disk");
    ASSERT_TRUE(first && second);
    // Opening a HostDisk by itself takes no lock.
    EXPECT_TRUE(freeForAnotherProgram(path));

    EXPECT_TRUE(first->lockForProcess());
    EXPECT_TRUE(second->lockForProcess()) << "a second handle of the same process";
    EXPECT_TRUE(first->lockForProcess()) << "taking it again";
    EXPECT_FALSE(freeForAnotherProgram(path));
    first.reset();
    // The lock stays until the last disk object of this process that holds it is gone.
    EXPECT_FALSE(freeForAnotherProgram(path)) << "the second handle still holds it";
    second.reset();
    EXPECT_TRUE(freeForAnotherProgram(path));
}

TEST(ProcessDiskLock, ADiskAnotherProgramHoldsIsRefused) {
    TempDir dir;
    const std::string path = dir.file("disk.img");
    testing::writeWholeFile(path, std::string(4096, 'd'));
    // This descriptor acts as another program holding the disk.
    const int other = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(other, LOCK_EX | LOCK_NB), 0);

    auto disk = HostDisk::open(path, true, "disk");
    ASSERT_TRUE(disk);
    EXPECT_FALSE(disk->lockForProcess());
    uint8_t byte = 0;
    EXPECT_TRUE(disk->read(0, &byte, 1)) << "a refused lock does not close the disk";
    ::close(other);
    EXPECT_TRUE(disk->lockForProcess()) << "free once the other program let go";
}

TEST(ProcessDiskLock, OnlyDrivesAreLockedThroughHandles) {
    TempDir dir;
    const std::string path = dir.file("disk.img");
    testing::writeWholeFile(path, std::string(4096, 'd'));
    useExplicitDriveTable();
    attachDrive(1, HostDisk::open(path, true, "disk"));
    attachDrive(2, std::make_shared<testing::MemoryDisk>(4096, "memory"));
    HANDLE host =
        CreateFileA("\\\\.\\PhysicalDrive1", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE memory =
        CreateFileA("\\\\.\\PhysicalDrive2", GENERIC_READ | GENERIC_WRITE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              0, nullptr);
    // Through a drive backed by a HostDisk, the lock is the file lock that other programs see.
    EXPECT_EQ(LockDriveForProcess(host), TRUE);
    EXPECT_FALSE(freeForAnotherProgram(path));
    // A memory disk exists only inside this process, so locking it succeeds with nothing to take.
    EXPECT_EQ(LockDriveForProcess(memory), TRUE) << "no other program can reach it";
    // A handle to an ordinary file is refused, even when it names the same image.
    EXPECT_EQ(LockDriveForProcess(file), FALSE);
    EXPECT_EQ(LockDriveForProcess(INVALID_HANDLE_VALUE), FALSE);
    for (HANDLE handle : {host, memory, file}) {
        CloseHandle(handle);
    }
    detachDrive(1);
    detachDrive(2);
    // Closing the handles and detaching the drives released the lock.
    EXPECT_TRUE(freeForAnotherProgram(path));
}

}  // namespace
}  // namespace tavrin::platform
