/*
 * Tests for the mailbox sector builders and for DiskMailbox on a FakeDisk that logs each transfer.
 * The identification sector is read at 0x20000, commands are written at 0x20200, and frames are
 * read from 0x20400 in whole 512-byte sectors. readFrame polls the identification sector until
 * byte 256 is 1. It gives up when its poll budget runs out, when a transfer fails, or when its
 * callback returns false. A closed mailbox makes no transfer at all.
 */
#include <gtest/gtest.h>

#include <vector>

#include "device/disk_mailbox.h"
#include "device/fake_disk.h"
#include "device/mailbox_sectors.h"
#include "device/raw_disk.h"

namespace tavrin::device {
namespace {

using testing::FakeDisk;
using testing::FakeDrives;
using testing::head;

// Bytes 0 to 3 hold the command code and its operands.
std::array<uint8_t, 4> headOf(const Sector& sector) {
    return {sector[0], sector[1], sector[2], sector[3]};
}

// Every byte from 4 on must be zero.
bool restIsZero(const Sector& sector) {
    for (size_t i = 4; i < sector.size(); ++i) {
        if (sector[i] != 0) {
            return false;
        }
    }
    return true;
}

// sensorWordPhase(phase, value) puts the phase in byte 1 and the value high byte first: 0x03FF
// becomes 0x03, 0xFF. A register read puts its address in bytes 1 and 2 and leaves byte 3 zero.
TEST(CommandSectors, CarryCodeAndOperandsAndZeroElsewhere) {
    struct Case {
        const char* name;
        Sector sector;
        std::array<uint8_t, 4> expected;
    } cases[] = {
        {"start", startCommand(), head(0x10, 0, 0, 0)},
        {"gain number", sensorWordPhase(0, 4), head(0x20, 0x00, 0x00, 0x04)},
        {"gain value", sensorWordPhase(1, 0x03FF), head(0x20, 0x01, 0x03, 0xFF)},
        {"byte write", byteRegisterWriteCommand(0x1234, 0x56), head(0x20, 0x12, 0x34, 0x56)},
        {"byte read", byteRegisterReadCommand(0x0013), head(0x21, 0x00, 0x13, 0x00)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(headOf(c.sector), c.expected) << c.name;
        EXPECT_TRUE(restIsZero(c.sector)) << c.name;
    }
}

// The match compares the text at the start of the sector and the model bytes at 26 and 27. The
// text comparison is case-sensitive, and empty text never matches.
TEST(IdentificationSector, MatchesFamilyTextAndModelBytesOnly) {
    auto sector = [](const char* text, uint8_t first, uint8_t second) {
        Sector s{};
        std::memcpy(s.data(), text, std::strlen(text));
        s[26] = first;
        s[27] = second;
        return s;
    };
    const ModelId model{0x50, 0x06};
    struct Case {
        const char* text;
        uint8_t first, second;
        bool matches;
    } cases[] = {
        {"KORVEL USB 3.0 Camera V1.0", 0x50, 0x06, true},
        {"KORVEL USB 3.0 CameraXV9.9", 0x50, 0x06, true},  // bytes 21..25 not compared
        {"KORVEL USB 3.0 Camera V1.0", 0x50, 0x07, false},
        {"KORVEL USB 3.0 Camera V1.0", 0x51, 0x06, false},
        {"KORVEL USB 3.0 camera V1.0", 0x50, 0x06, false},
        {"", 0x50, 0x06, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(identifiesCamera(sector(c.text, c.first, c.second), model), c.matches)
            << c.text << " " << int(c.second);
    }
}

// Only the exact value 1 in byte 256 counts; 2 and 255 do not.
TEST(IdentificationSector, OnlyByteOneAnnouncesAFrame) {
    Sector sector{};
    for (uint8_t value : {0, 2, 255}) {
        sector[256] = value;
        EXPECT_FALSE(frameAvailable(sector)) << int(value);
    }
    sector[256] = 1;
    EXPECT_TRUE(frameAvailable(sector));
}

TEST(FrameReadLength, RoundsUpToWholeSectors) {
    // 672 * 494 = 331968 bytes is 648 sectors plus 192 bytes, so the result is 649 * 512 = 332288.
    // A length of 0 stays 0.
    EXPECT_EQ(roundUpToSectors(672 * 494), 332288u);
    EXPECT_EQ(roundUpToSectors(1024), 1024u);
    EXPECT_EQ(roundUpToSectors(1), 512u);
    EXPECT_EQ(roundUpToSectors(0), 0u);
}

// Each test attaches a fresh fake disk as drive 2 and opens it through RawDisk.
class MailboxTest : public ::testing::Test {
  protected:
    void SetUp() override {
        disk_ = drives_.attach(2);
        mailbox_.attach(RawDisk::open(2));
        ASSERT_TRUE(mailbox_.isOpen());
    }

    // With a null callback, only the budget limits the polling.
    bool readFrame(uint32_t polls) {
        return mailbox_.readFrame(frame_.data(), static_cast<uint32_t>(frame_.size()), polls,
                                  nullptr);
    }

    // Reads at the identification offset are the status polls.
    size_t identificationReads() const {
        size_t reads = 0;
        for (const auto& transfer : disk_->transfers()) {
            reads += !transfer.write && transfer.offset == kIdentificationOffset;
        }
        return reads;
    }

    FakeDrives drives_;
    std::shared_ptr<FakeDisk> disk_;
    DiskMailbox mailbox_;
    std::vector<uint8_t> frame_ = std::vector<uint8_t>(testing::kFrameReadLength);
};

// Every call fails, value keeps its 7, and the disk logs no transfer.
TEST_F(MailboxTest, ClosedMailboxFailsWithoutTouchingTheDisk) {
    mailbox_.close();
    Sector sector{};
    uint8_t value = 7;
    EXPECT_FALSE(mailbox_.readIdentification(sector));
    EXPECT_FALSE(mailbox_.sendCommand(startCommand()));
    EXPECT_FALSE(mailbox_.sendCommandPair(sensorWordPhase(0, 4), sensorWordPhase(1, 1)));
    EXPECT_FALSE(mailbox_.queryRegister(byteRegisterReadCommand(1), value));
    EXPECT_FALSE(readFrame(10));
    EXPECT_EQ(value, 7);
    EXPECT_EQ(disk_->transferCount(), 0u);
}

// releaseFrames(1) makes one frame ready, so the single poll finds it. The log then holds four
// transfers: the identification read, the command write, one poll, and the frame read of 332288
// bytes.
TEST_F(MailboxTest, TransfersGoToTheirPlacesInWholeSectors) {
    Sector sector{};
    ASSERT_TRUE(mailbox_.readIdentification(sector));
    ASSERT_TRUE(mailbox_.sendCommand(startCommand()));
    disk_->releaseFrames(1);
    ASSERT_TRUE(readFrame(1));
    const auto transfers = disk_->transfers();
    ASSERT_EQ(transfers.size(), 4u);
    EXPECT_EQ(transfers[0].offset, 0x20000u);
    EXPECT_EQ(transfers[0].length, 512u);
    EXPECT_EQ(transfers[1].offset, 0x20200u);
    EXPECT_TRUE(transfers[1].write);
    EXPECT_EQ(transfers[2].offset, 0x20000u);
    EXPECT_EQ(transfers[3].offset, 0x20400u);
    EXPECT_EQ(transfers[3].length, 332288u);
    EXPECT_EQ(frame_[0], testing::frameSample(1, 0, 0));
}

TEST_F(MailboxTest, FrameReadPollsWithinItsBudget) {
    struct Case {
        const char* name;
        std::vector<uint8_t> status;  // frame-available byte per poll
        uint32_t budget;
        bool succeeds;
        size_t polls;
    } cases[] = {
        {"ready at once", {1}, 1, true, 1},
        {"budget of one, not ready", {0}, 1, false, 1},
        {"byte 2 is not ready", {2, 2, 1}, 5, true, 3},
        {"budget exhausted", {0, 0, 0, 1}, 3, false, 3},
    };
    // clearLog resets the transfer log, so identificationReads counts only this case's polls.
    for (const Case& c : cases) {
        disk_->clearLog();
        for (uint8_t status : c.status) {
            disk_->scriptStatus({status});
        }
        EXPECT_EQ(readFrame(c.budget), c.succeeds) << c.name;
        EXPECT_EQ(identificationReads(), c.polls) << c.name;
        // Drain what the case did not use.
        for (size_t i = c.polls; i < c.status.size(); ++i) {
            Sector ignored{};
            mailbox_.readIdentification(ignored);
        }
    }
}

// Transfers are counted from 1, and the failed third one is logged. The read stops there even
// though the budget is 100 and the fifth status would be ready.
TEST_F(MailboxTest, FailedPollEndsTheFrameReadAtOnce) {
    disk_->scriptStatus({0, 0, 0, 0, 1});
    disk_->failTransfer(3);
    EXPECT_FALSE(readFrame(100));
    EXPECT_EQ(disk_->transferCount(), 3u);
}

// The callback allows two polls; its third call returns false, so readFrame fails after two polls.
TEST_F(MailboxTest, FrameReadStopsPollingWhenAskedTo) {
    int polls = 0;
    const bool read =
        mailbox_.readFrame(frame_.data(), 512, 1000, [&polls] { return ++polls <= 2; });
    EXPECT_FALSE(read);
    EXPECT_EQ(identificationReads(), 2u);
}

// The second command follows the first. If the first write fails, no second transfer is made.
TEST_F(MailboxTest, CommandPairSendsSecondOnlyAfterFirst) {
    EXPECT_TRUE(mailbox_.sendCommandPair(sensorWordPhase(0, 4), sensorWordPhase(1, 0x03FF)));
    EXPECT_EQ(disk_->commands(), (std::vector{head(0x20, 0, 0, 4), head(0x20, 1, 3, 0xFF)}));

    disk_->clearLog();
    disk_->failTransfer(1);
    EXPECT_FALSE(mailbox_.sendCommandPair(sensorWordPhase(0, 4), sensorWordPhase(1, 1)));
    EXPECT_EQ(disk_->transferCount(), 1u);
}

// queryRegister writes the command, then reads the identification sector for the result. value is
// written only on success, so a failure of either transfer leaves 0x55.
TEST_F(MailboxTest, RegisterQueryReturnsResultByteAndKeepsOutputOnFailure) {
    disk_->setRegister(0x0012, 0xAB);
    uint8_t value = 0;
    ASSERT_TRUE(mailbox_.queryRegister(byteRegisterReadCommand(0x0012), value));
    EXPECT_EQ(value, 0xAB);
    const auto transfers = disk_->transfers();
    ASSERT_EQ(transfers.size(), 2u);
    EXPECT_TRUE(transfers[0].write);
    EXPECT_EQ(transfers[1].offset, kIdentificationOffset);

    for (uint64_t failing : {1, 2}) {
        disk_->clearLog();
        disk_->failTransfer(failing);
        value = 0x55;
        EXPECT_FALSE(mailbox_.queryRegister(byteRegisterReadCommand(0x0012), value)) << failing;
        EXPECT_EQ(value, 0x55) << failing;
    }
}

}  // namespace
}  // namespace tavrin::device
