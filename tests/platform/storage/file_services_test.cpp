// File services over drives of the drive table and over ordinary files.
#include "platform/storage/file_services.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "platform/platform_fixtures.h"
#include "platform/storage/drive_table.h"

namespace tavrin::platform {
namespace {

using testing::MemoryDisk;
using testing::TempDir;

constexpr size_t kDiskSize = 0x30000;

// Builds the device name from the number, so drive 3 opens "\\.\PhysicalDrive3". Read and write
// sharing lets several handles of one drive be open at once, which the tests below rely on.
HANDLE openDrive(int number, DWORD access = GENERIC_READ | GENERIC_WRITE) {
    const std::string name = "\\\\.\\PhysicalDrive" + std::to_string(number);
    return CreateFileA(name.c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                       OPEN_EXISTING, 0, nullptr);
}

// Reads length bytes at the handle's current position.
std::vector<uint8_t> readHere(HANDLE file, DWORD length, BOOL* ok = nullptr) {
    std::vector<uint8_t> bytes(length);
    // Starts non-zero, so a successful read that never set the count gives a vector of the wrong
    // size instead of passing.
    DWORD done = 0xDEAD;
    const BOOL result = ReadFile(file, bytes.data(), length, &done, nullptr);
    if (ok != nullptr) {
        *ok = result;
    }
    // On failure the vector is emptied whatever done holds, so callers check for an empty result.
    // On success it is cut to the reported count, so a short read shows up as a shorter vector.
    bytes.resize(result ? done : 0);
    return bytes;
}

// Attaches a fresh memory disk as drive 3 before each test and detaches it afterwards, so each
// test starts from known contents.
class DriveFileTest : public ::testing::Test {
  protected:
    void SetUp() override {
        disk_ = std::make_shared<MemoryDisk>(kDiskSize, "Disk&Ven_TEST&Prod_MEMORY");
        attachDrive(3, disk_);
    }
    void TearDown() override { detachDrive(3); }

    // Kept so tests can compare what went through a handle with the disk's own bytes via bytesAt.
    std::shared_ptr<MemoryDisk> disk_;
};

TEST_F(DriveFileTest, SeeksAreAbsoluteAndTransfersMoveThePosition) {
    HANDLE file = openDrive(3);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);

    EXPECT_EQ(SetFilePointer(file, 0x20000, nullptr, FILE_BEGIN), 0x20000u);
    EXPECT_EQ(readHere(file, 512), disk_->bytesAt(0x20000, 512));
    // The read moved the position to the next sector.
    EXPECT_EQ(readHere(file, 512), disk_->bytesAt(0x20200, 512));
    // Two 512-byte reads from 0x20000 leave the position at 0x20000 + 2 * 512 = 0x20400.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 0x20400u);

    // A seek from the beginning ignores where the position was.
    EXPECT_EQ(SetFilePointer(file, 0x200, nullptr, FILE_BEGIN), 0x200u);
    const std::vector<uint8_t> command(512, 0x5A);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(file, command.data(), 512, &written, nullptr));
    EXPECT_EQ(written, 512u);
    EXPECT_EQ(disk_->bytesAt(0x200, 512), command);
    // The write left the position at 0x400, and stepping back 512 returns it to where the write
    // began.
    EXPECT_EQ(SetFilePointer(file, -512, nullptr, FILE_CURRENT), 0x200u);
    // FILE_END counts from the device size: 0x30000 - 512 = 0x2FE00.
    EXPECT_EQ(SetFilePointer(file, -512, nullptr, FILE_END), kDiskSize - 512);

    EXPECT_TRUE(CloseHandle(file));
}

TEST_F(DriveFileTest, EachHandleHasItsOwnPosition) {
    HANDLE a = openDrive(3);
    HANDLE b = openDrive(3);
    ASSERT_NE(a, INVALID_HANDLE_VALUE);
    ASSERT_NE(b, INVALID_HANDLE_VALUE);
    EXPECT_NE(a, b);
    SetFilePointer(a, 0x1000, nullptr, FILE_BEGIN);
    SetFilePointer(b, 0x2000, nullptr, FILE_BEGIN);
    // Each handle reads at its own offset, which would fail if the two handles shared one
    // position.
    EXPECT_EQ(readHere(a, 16), disk_->bytesAt(0x1000, 16));
    EXPECT_EQ(readHere(b, 16), disk_->bytesAt(0x2000, 16));
    CloseHandle(a);
    CloseHandle(b);
}

TEST_F(DriveFileTest, HighPartCarriesLargePositions) {
    HANDLE file = openDrive(3);
    // The position is high:low, so high 1 and low 0x10 make 0x1'00000010. The call returns the low
    // part and writes the new high part back through the pointer.
    LONG high = 1;
    EXPECT_EQ(SetFilePointer(file, 0x10, &high, FILE_BEGIN), 0x10u);
    EXPECT_EQ(high, 1);
    // High -2 and low -0x10 join into 0xFFFFFFFE'FFFFFFF0, a signed 64-bit offset that brings the
    // position from 0x1'00000010 down to 0.
    high = -2;
    EXPECT_EQ(SetFilePointer(file, -0x10, &high, FILE_CURRENT), 0u);  // back by 0x1'00000010
    EXPECT_EQ(high, 0);
    // Without a high part a position must stay below the failure value, or
    // the seek is refused and the position stays.
    EXPECT_EQ(SetFilePointer(file, 0x7FFFFFFF, nullptr, FILE_BEGIN), 0x7FFFFFFFu);
    // 0x7FFFFFFF + 0x7FFFFFFF = 0xFFFFFFFE, the largest position a call without a high part can
    // report.
    EXPECT_EQ(SetFilePointer(file, 0x7FFFFFFF, nullptr, FILE_CURRENT), 0xFFFFFFFEu);
    // One more would be 0xFFFFFFFF, the same value that INVALID_SET_FILE_POINTER signals, so the
    // result could not be told from a failure.
    EXPECT_EQ(SetFilePointer(file, 1, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 0xFFFFFFFEu);
    CloseHandle(file);
}

TEST_F(DriveFileTest, FailedSeeksAndTransfersReportFailureAndKeepThePosition) {
    HANDLE file = openDrive(3);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    SetFilePointer(file, 0x400, nullptr, FILE_BEGIN);

    // 0x400 - 0x401 is -1, a position before the start of the disk.
    EXPECT_EQ(SetFilePointer(file, -0x401, nullptr, FILE_CURRENT), INVALID_SET_FILE_POINTER);
    // 7 is none of FILE_BEGIN, FILE_CURRENT or FILE_END.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, 7), INVALID_SET_FILE_POINTER);

    // Past the end of the device: the read fails whole, nothing counted.
    ASSERT_EQ(SetFilePointer(file, kDiskSize - 256, nullptr, FILE_BEGIN), kDiskSize - 256);
    // Starts TRUE, so the check shows that readHere stored the failure.
    BOOL ok = TRUE;
    EXPECT_TRUE(readHere(file, 512, &ok).empty());
    EXPECT_FALSE(ok);
    std::vector<uint8_t> buffer(512);
    DWORD done = 0xDEAD;
    EXPECT_FALSE(WriteFile(file, buffer.data(), 512, &done, nullptr));
    // The failed write reports 0 bytes, overwriting the non-zero starting value.
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), kDiskSize - 256);

    // A device that stops answering.
    SetFilePointer(file, 0, nullptr, FILE_BEGIN);
    // The disk fails just the next request. The read after the failed one is served from offset 0,
    // which shows the failure left the position where it was.
    disk_->failNext(1);
    EXPECT_FALSE(ReadFile(file, buffer.data(), 512, &done, nullptr));
    EXPECT_EQ(done, 0u);
    EXPECT_EQ(readHere(file, 512), disk_->bytesAt(0, 512));  // the next one starts again

    // Bad arguments.
    EXPECT_FALSE(ReadFile(file, nullptr, 512, &done, nullptr));
    // The buffer is passed as a non-null OVERLAPPED pointer, asking for an asynchronous read that
    // these handles refuse.
    EXPECT_FALSE(ReadFile(file, buffer.data(), 512, &done, buffer.data()));  // overlapped
    CloseHandle(file);
}

TEST_F(DriveFileTest, AccessRightsOfTheOpenAreEnforced) {
    // Both handles start at position 0 of the same disk, so each pair of calls differs only in the
    // access the handle was opened with.
    HANDLE readOnly = openDrive(3, GENERIC_READ);
    HANDLE writeOnly = openDrive(3, GENERIC_WRITE);
    std::vector<uint8_t> buffer(512);
    DWORD done = 0;
    EXPECT_TRUE(ReadFile(readOnly, buffer.data(), 512, &done, nullptr));
    EXPECT_FALSE(WriteFile(readOnly, buffer.data(), 512, &done, nullptr));
    EXPECT_FALSE(ReadFile(writeOnly, buffer.data(), 512, &done, nullptr));
    EXPECT_TRUE(WriteFile(writeOnly, buffer.data(), 512, &done, nullptr));
    CloseHandle(readOnly);
    CloseHandle(writeOnly);
}

TEST_F(DriveFileTest, StaleAndMadeUpHandlesAreRefused) {
    HANDLE closed = openDrive(3);
    ASSERT_TRUE(CloseHandle(closed));
    HANDLE open = openDrive(3);  // a new handle never takes the old value
    EXPECT_NE(open, closed);

    // Four kinds of refused handle: one already closed, null, INVALID_HANDLE_VALUE, and a value
    // that no open returned.
    const HANDLE bad[] = {closed, nullptr, INVALID_HANDLE_VALUE,
                          reinterpret_cast<HANDLE>(static_cast<uintptr_t>(0x12345))};
    for (HANDLE handle : bad) {
        // Labels each failure with the handle value, so it is clear which case broke.
        SCOPED_TRACE(reinterpret_cast<uintptr_t>(handle));
        std::vector<uint8_t> buffer(16);
        DWORD done = 0xDEAD;
        EXPECT_EQ(SetFilePointer(handle, 0, nullptr, FILE_BEGIN), INVALID_SET_FILE_POINTER);
        EXPECT_FALSE(ReadFile(handle, buffer.data(), 16, &done, nullptr));
        EXPECT_EQ(done, 0u);
        EXPECT_FALSE(WriteFile(handle, buffer.data(), 16, &done, nullptr));
        // Closing fails for each of them too, so a second close of the same handle reports
        // failure.
        EXPECT_FALSE(CloseHandle(handle));
    }
    EXPECT_TRUE(CloseHandle(open));
}

TEST(DriveNames, OnlyWholeDriveNamesOfPresentDrivesOpen) {
    // Drive 2 exists only for this test and is detached at its end.
    attachDrive(2, std::make_shared<MemoryDisk>(4096, "two"));
    struct Case {
        const char* name;
        DWORD disposition;
        bool opens;
    };
    // A name opens only with the device prefix, the word PhysicalDrive in any letter case, and an
    // attached drive number. "02" opens, while "0002", no number, a trailing letter and
    // "PhysicalDisk" do not.
    const Case cases[] = {
        {"\\\\.\\PhysicalDrive2", OPEN_EXISTING, true},
        {"\\\\.\\PHYSICALDRIVE2", OPEN_EXISTING, true},
        {"\\\\.\\PhysicalDrive02", OPEN_EXISTING, true},
        {"\\\\.\\PhysicalDrive5", OPEN_EXISTING, false},  // no such drive
        {"\\\\.\\PhysicalDrive", OPEN_EXISTING, false},
        {"\\\\.\\PhysicalDrive2x", OPEN_EXISTING, false},
        {"\\\\.\\PhysicalDrive0002", OPEN_EXISTING, false},
        {"\\\\.\\PhysicalDisk2", OPEN_EXISTING, false},
        {"\\\\.\\PhysicalDrive2", CREATE_ALWAYS, false},  // a disk is never created
        {"", OPEN_EXISTING, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        HANDLE file = CreateFileA(c.name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, c.disposition,
                                  0, nullptr);
        EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
        }
    }
    EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    detachDrive(2);
    // After detaching, the same name no longer opens.
    EXPECT_EQ(openDrive(2), INVALID_HANDLE_VALUE);
}

TEST(DriveConcurrency, HandlesWorkInParallelAndACloseRacingATransferIsSafe) {
    auto disk = std::make_shared<MemoryDisk>(kDiskSize, "shared");
    attachDrive(6, disk);
    HANDLE shared = openDrive(6);
    ASSERT_NE(shared, INVALID_HANDLE_VALUE);
    // Atomic because four threads add to it at once.
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            // Own handle: seek and read pairs never disturb the other threads.
            HANDLE own = openDrive(6);
            for (int i = 0; i < 200; ++i) {
                // Sector index (t * 200 + i) mod 0x100, times 512, keeps every read inside the
                // first 0x20000 bytes. For example, t 1 and i 60 give 260 mod 256 = 4, which is
                // offset 0x800.
                const LONG offset = ((t * 200 + i) % 0x100) * 512;
                SetFilePointer(own, offset, nullptr, FILE_BEGIN);
                if (readHere(own, 512) != disk->bytesAt(offset, 512)) {
                    ++mismatches;
                }
                // The shared handle: every call is whole, whatever the order.
                std::vector<uint8_t> buffer(512);
                DWORD done = 0;
                // The results are ignored. These calls may land before or after the main thread
                // closes the shared handle.
                ReadFile(shared, buffer.data(), 512, &done, nullptr);
                SetFilePointer(shared, 0, nullptr, FILE_BEGIN);
            }
            CloseHandle(own);
        });
    }
    // Closing the shared handle while the threads use it: their later calls
    // fail cleanly.
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
    EXPECT_TRUE(CloseHandle(shared));
    for (auto& thread : threads) {
        thread.join();
    }
    // Zero mismatches means the per-thread seek and read pairs never saw another thread's
    // position.
    EXPECT_EQ(mismatches.load(), 0);
    detachDrive(6);
}

TEST(OrdinaryFiles, DispositionsFollowTheWin32Rules) {
    TempDir dir;
    const std::string path = dir.file("out.avi");
    // Share mode 0 and normal attributes, with access and disposition chosen per call.
    auto open = [&](DWORD access, DWORD disposition) {
        return CreateFileA(path.c_str(), access, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    };
    // The file does not exist yet, so both dispositions that need an existing file fail.
    EXPECT_EQ(open(GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
    EXPECT_EQ(open(GENERIC_WRITE, TRUNCATE_EXISTING), INVALID_HANDLE_VALUE);

    HANDLE file = open(GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    // Twelve bytes. The four dots hold the place of the field that is overwritten at offset 4.
    EXPECT_TRUE(WriteFile(file, "RIFF....AVI ", 12, &done, nullptr));
    EXPECT_EQ(done, 12u);
    // Patch a field after writing on: seek back, write, seek to the end.
    EXPECT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    EXPECT_TRUE(WriteFile(file, "\x04\x00\x00\x00", 4, &done, nullptr));
    // The end is still 12, so overwriting inside the file did not extend it.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 12u);
    EXPECT_TRUE(CloseHandle(file));
    EXPECT_EQ(testing::readWholeFile(path), std::string("RIFF\x04\x00\x00\x00"
                                                        "AVI ",
                                                        12));

    EXPECT_EQ(open(GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);  // exists

    file = open(GENERIC_READ, OPEN_EXISTING);
    char buffer[32] = {};
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, 12u);  // a short read at the end of a file succeeds
    // A second read at the end also succeeds, now with 0 bytes.
    EXPECT_TRUE(ReadFile(file, buffer, sizeof buffer, &done, nullptr));
    EXPECT_EQ(done, 0u);
    EXPECT_FALSE(WriteFile(file, buffer, 1, &done, nullptr));  // opened for reading
    CloseHandle(file);

    // OPEN_ALWAYS on an existing file opens it without truncating.
    file = open(GENERIC_READ | GENERIC_WRITE, OPEN_ALWAYS);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 12u);  // kept
    CloseHandle(file);
    file = open(GENERIC_WRITE, CREATE_ALWAYS);
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 0u);  // truncated
    CloseHandle(file);

    EXPECT_EQ(CreateFileA(dir.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);  // a directory
    // 99 is none of the creation dispositions.
    EXPECT_EQ(open(GENERIC_WRITE, 99), INVALID_HANDLE_VALUE);
}

TEST(OrdinaryFiles, EndOfFileCutsAtThePositionOfAWritableHandle) {
    TempDir dir;
    const std::string path = dir.file("cut.bin");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "0123456789", 10, &done, nullptr));
    ASSERT_EQ(SetFilePointer(file, 4, nullptr, FILE_BEGIN), 4u);
    // Cuts the file at the current position 4, dropping "456789".
    EXPECT_TRUE(SetEndOfFile(file));
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_END), 4u);
    CloseHandle(file);
    EXPECT_EQ(testing::readWholeFile(path), "0123");

    file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_FALSE(SetEndOfFile(file));  // opened for reading
    CloseHandle(file);
    // The handle was closed on the line above, so the call sees a stale handle.
    EXPECT_FALSE(SetEndOfFile(file));  // closed

    attachDrive(3, std::make_shared<MemoryDisk>(4096, "three"));
    HANDLE drive = openDrive(3);
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(SetEndOfFile(drive));  // a disk keeps its size
    CloseHandle(drive);
    detachDrive(3);
}

// Segments go out one after the other from the handle's position, as one
// WriteFile of their concatenation would: more of them than one system call
// takes, empty ones among them, on a file and on a drive.
TEST(FileSegments, GoOutInOrderFromThePosition) {
    std::vector<std::string> pieces;
    for (int i = 0; i < 2500; ++i) {
        // Every seventh piece, where i mod 7 is 3 (i = 3, 10, 17, ...), is empty. The rest are the
        // number followed by a comma.
        pieces.push_back(i % 7 == 3 ? std::string() : std::to_string(i) + ",");
    }
    std::vector<FileSegment> segments;
    std::string joined;
    for (const std::string& piece : pieces) {
        // Segments point into the strings held in pieces, which must stay alive and unchanged
        // until the writes finish. Nothing changes pieces after this loop.
        segments.push_back({piece.data(), static_cast<DWORD>(piece.size())});
        joined += piece;
    }

    TempDir dir;
    const std::string path = dir.file("joined.txt");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD done = 0;
    ASSERT_TRUE(WriteFile(file, "head:", 5, &done, nullptr));
    // Reset to non-zero, so the next check shows that WriteFileSegments set it.
    done = 0xDEAD;
    EXPECT_TRUE(
        WriteFileSegments(file, segments.data(), static_cast<DWORD>(segments.size()), &done));
    EXPECT_EQ(done, joined.size());
    // The position ends after the 5 bytes of "head:" plus every segment byte.
    EXPECT_EQ(SetFilePointer(file, 0, nullptr, FILE_CURRENT), 5 + joined.size());
    // Zero segments with a null array succeed and report 0 bytes written.
    EXPECT_TRUE(WriteFileSegments(file, nullptr, 0, &done));
    EXPECT_EQ(done, 0u);
    CloseHandle(file);
    EXPECT_EQ(testing::readWholeFile(path), "head:" + joined);

    auto disk = std::make_shared<MemoryDisk>(0x10000, "segments");
    attachDrive(3, disk);
    HANDLE drive = openDrive(3);
    ASSERT_NE(drive, INVALID_HANDLE_VALUE);
    // On the drive the segments start at offset 512, and reading back the same span must give
    // exactly the joined bytes.
    ASSERT_EQ(SetFilePointer(drive, 512, nullptr, FILE_BEGIN), 512u);
    EXPECT_TRUE(
        WriteFileSegments(drive, segments.data(), static_cast<DWORD>(segments.size()), &done));
    EXPECT_EQ(done, joined.size());
    const std::vector<uint8_t> stored = disk->bytesAt(512, joined.size());
    EXPECT_EQ(std::string(stored.begin(), stored.end()), joined);
    CloseHandle(drive);
    detachDrive(3);
}

TEST(FileSegments, RefusedWhereWriteFileIsRefused) {
    TempDir dir;
    const std::string path = dir.file("read-only.txt");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    // Creates the file empty, then reopens it read-only.
    CloseHandle(file);
    file = CreateFileA(path.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    const FileSegment segment{"x", 1};
    DWORD done = 0xDEAD;
    EXPECT_FALSE(WriteFileSegments(file, &segment, 1, &done));  // opened for reading
    EXPECT_EQ(done, 0u);
    CloseHandle(file);
    EXPECT_FALSE(WriteFileSegments(file, &segment, 1, &done));  // closed
    // Neither refused call wrote anything, so the file is still empty.
    EXPECT_EQ(testing::readWholeFile(path), "");
}

}  // namespace
}  // namespace tavrin::platform
