// The simulated camera's disk mailbox: identification, the frame-available
// byte, commands and registers, seen through its block-device interface.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "sim/mailbox_io.h"
#include "sim/simulated_camera.h"

namespace tavrin::sim {
namespace {

using testing::frameAvailableByte;
using testing::quickOptions;
using testing::readFrame;
using testing::readIdentification;
using testing::Sector;
using testing::sendCommand;
using testing::writeSensorWord;
using Pacing = SimulatedCamera::Pacing;

// With Manual pacing no frame completes unless the test calls completeFrames, so the sector holds
// only the fixed identification bytes.
TEST(SimulatedCameraMailbox, IdentificationSectorNamesTheCameraModel) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
    bool ok = false;
    const Sector sector = readIdentification(camera, &ok);
    ASSERT_TRUE(ok);

    // Only the 26 bytes of the model text are compared, with no terminator.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(sector.data()), 26),
              "KORVEL USB 3.0 Camera V1.0");
    EXPECT_EQ(sector[26], 0x50);
    EXPECT_EQ(sector[27], 0x06);
    // Nothing else is set before any frame or register read.
    for (size_t i = 28; i < sector.size(); ++i) {
        ASSERT_EQ(sector[i], 0) << "byte " << i;
    }
}

// The disk is counted as this model only when its enumeration name carries these three markers.
TEST(SimulatedCameraMailbox, EnumerationNameIsCountedAsThisModel) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
    const std::string name = camera.enumerationName();
    EXPECT_NE(name.find("KORVEL"), std::string::npos) << name;
    EXPECT_NE(name.find("USB3.0"), std::string::npos) << name;
    EXPECT_NE(name.find("730"), std::string::npos) << name;
    // Disk names containing "DS" belong to another family and are not counted.
    EXPECT_EQ(name.find("DS"), std::string::npos) << name;
}

// The byte is 1 while a completed frame is unread and a frame read clears it; the first completed
// frame carries sequence number 1.
TEST(SimulatedCameraMailbox, FrameAvailableByteFollowsCompletedAndReadFrames) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Moving, Pacing::Manual));
    EXPECT_EQ(frameAvailableByte(camera), 0) << "no frame completed yet";

    camera.completeFrames();
    EXPECT_EQ(frameAvailableByte(camera), 1);
    EXPECT_EQ(frameAvailableByte(camera), 1) << "reading the status does not take the frame";

    const std::vector<uint8_t> frame = readFrame(camera);
    EXPECT_EQ(sequenceNumberInFrame(frame.data(), kLinePitch), 1u);
    EXPECT_EQ(frameAvailableByte(camera), 0) << "the frame was read";
    EXPECT_EQ(frameAvailableByte(camera), 0);

    camera.completeFrames();
    EXPECT_EQ(frameAvailableByte(camera), 1) << "the next frame completed";
    // framesRead counts frame data reads only: four status reads and two completions, but one
    // frame read.
    EXPECT_EQ(camera.framesRead(), 1u);
}

// Three completions with no read between them keep only the newest, so the read frame carries 3
// while framesProduced still counts all three.
TEST(SimulatedCameraMailbox, FrameReadDeliversTheNewestFrameInTheLineLayout) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Moving, Pacing::Manual));
    camera.completeFrames(3);
    std::vector<uint8_t> frame = readFrame(camera);
    EXPECT_EQ(sequenceNumberInFrame(frame.data(), kLinePitch), 3u) << "frames 1 and 2 dropped";
    EXPECT_EQ(camera.framesProduced(), 3u);

    // The 16 bytes after the samples of each line and the tail after the
    // last line are unused and read as zero.
    for (int r = 0; r < kSensorHeight; ++r) {
        // Columns kSensorWidth up to kLinePitch of each line are padding.
        for (size_t x = kSensorWidth; x < kLinePitch; ++x) {
            ASSERT_EQ(frame[r * kLinePitch + x], 0) << "line " << r << " byte " << x;
        }
    }
    // Bytes from kFrameBytes up to kFrameReadLength lie after the last line.
    for (size_t i = kFrameBytes; i < kFrameReadLength; ++i) {
        ASSERT_EQ(frame[i], 0) << "tail byte " << i;
    }
    // lastFrameSent is the camera's own copy of what the host received, byte for byte.
    EXPECT_EQ(camera.lastFrameSent(), frame);

    // A second read without a new frame gets the same frame again.
    EXPECT_EQ(readFrame(camera), frame);
}

// A read with no frame yet succeeds and is all zeros; since readFrame filled the buffer with 0xEE,
// every byte was written.
TEST(SimulatedCameraMailbox, FrameReadBeforeTheFirstFrameIsBlank) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
    bool ok = false;
    const std::vector<uint8_t> frame = readFrame(camera, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(frame, std::vector<uint8_t>(kFrameReadLength, 0));
}

// Immediate pacing completes a frame for each read, so the byte is always 1 and the numbers go 1,
// 2, 3, 4.
TEST(SimulatedCameraMailbox, ImmediatePacingHasAFrameReadyAtEveryRead) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Moving, Pacing::Immediate));
    for (uint32_t expected = 1; expected <= 4; ++expected) {
        ASSERT_EQ(frameAvailableByte(camera), 1);
        const std::vector<uint8_t> frame = readFrame(camera);
        EXPECT_EQ(sequenceNumberInFrame(frame.data(), kLinePitch), expected);
    }
}

// The start command drops the unread frame, but numbering keeps counting: two dropped frames and
// one more give 3.
TEST(SimulatedCameraMailbox, StartCommandDropsTheUnreadFrame) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Moving, Pacing::Manual));
    camera.completeFrames(2);
    ASSERT_EQ(frameAvailableByte(camera), 1);
    ASSERT_TRUE(sendCommand(camera, {kStartCommand}));
    EXPECT_EQ(frameAvailableByte(camera), 0);

    camera.completeFrames();
    EXPECT_EQ(frameAvailableByte(camera), 1);
    const std::vector<uint8_t> frame = readFrame(camera);
    EXPECT_EQ(sequenceNumberInFrame(frame.data(), kLinePitch), 3u)
        << "numbers count every frame since power-on";
}

// A write command carries the register's high byte, its low byte and the value; a read command
// carries the register and puts its value in kRegisterResultByte of the identification sector.
TEST(SimulatedCameraMailbox, ByteRegistersAreReadThroughTheResultByte) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
    ASSERT_TRUE(sendCommand(camera, {kWriteCommand, 0x12, 0x34, 0xAB}));
    ASSERT_TRUE(sendCommand(camera, {kWriteCommand, 0x56, 0x78, 0xCD}));
    EXPECT_EQ(camera.byteRegister(0x1234), 0xAB);
    EXPECT_EQ(camera.byteRegister(0x5678), 0xCD);

    ASSERT_TRUE(sendCommand(camera, {kReadCommand, 0x12, 0x34}));
    EXPECT_EQ(readIdentification(camera)[kRegisterResultByte], 0xAB);
    EXPECT_EQ(readIdentification(camera)[kRegisterResultByte], 0xAB) << "the result stays";

    // The result is latched by the read command, not by later writes.
    ASSERT_TRUE(sendCommand(camera, {kWriteCommand, 0x12, 0x34, 0x01}));
    EXPECT_EQ(readIdentification(camera)[kRegisterResultByte], 0xAB);

    ASSERT_TRUE(sendCommand(camera, {kReadCommand, 0x56, 0x78}));
    EXPECT_EQ(readIdentification(camera)[kRegisterResultByte], 0xCD);
    // A register never written reads as 0.
    ASSERT_TRUE(sendCommand(camera, {kReadCommand, 0x00, 0x99}));
    EXPECT_EQ(readIdentification(camera)[kRegisterResultByte], 0x00) << "never written";

    // A word stored as two byte registers, high byte first, reads back whole.
    ASSERT_TRUE(sendCommand(camera, {kWriteCommand, 0x00, 0x12, 0xBE}));
    ASSERT_TRUE(sendCommand(camera, {kWriteCommand, 0x00, 0x13, 0xEF}));
    ASSERT_TRUE(sendCommand(camera, {kReadCommand, 0x00, 0x12}));
    const int high = readIdentification(camera)[kRegisterResultByte];
    ASSERT_TRUE(sendCommand(camera, {kReadCommand, 0x00, 0x13}));
    const int low = readIdentification(camera)[kRegisterResultByte];
    EXPECT_EQ(high * 256 + low, 0xBEEF);
}

// In these cases register 0x0004 is the gain and 0x009A the exposure, which start at 100 and 3. A
// value phase counts only straight after a register phase: alone, or with a read or start between,
// it changes nothing; a second register phase replaces the first, and a second value phase is
// dropped, so 200 stays.
TEST(SimulatedCameraMailbox, SensorWordsComeFromCompleteTwoPhaseWrites) {
    struct Case {
        const char* name;
        std::vector<std::vector<uint8_t>> commands;
        uint16_t gain;
        uint16_t exposure;
    };
    const std::vector<Case> cases = {
        {"gain 0x3FF", {{0x20, 0x00, 0x00, 0x04}, {0x20, 0x01, 0x03, 0xFF}}, 0x3FF, 3},
        {"exposure 100", {{0x20, 0x00, 0x00, 0x9A}, {0x20, 0x01, 0x00, 0x64}}, 100, 100},
        {"value phase alone", {{0x20, 0x01, 0x03, 0xFF}}, 100, 3},
        {"register phase alone", {{0x20, 0x00, 0x00, 0x04}}, 100, 3},
        {"read between the phases",
         {{0x20, 0x00, 0x00, 0x04}, {0x21, 0x00, 0x04}, {0x20, 0x01, 0x03, 0xFF}},
         100,
         3},
        {"start between the phases",
         {{0x20, 0x00, 0x00, 0x04}, {0x10}, {0x20, 0x01, 0x03, 0xFF}},
         100,
         3},
        {"second register phase wins",
         {{0x20, 0x00, 0x00, 0x04}, {0x20, 0x00, 0x00, 0x9A}, {0x20, 0x01, 0x00, 0x64}},
         100,
         100},
        {"value phase used once",
         {{0x20, 0x00, 0x00, 0x04}, {0x20, 0x01, 0x00, 0xC8}, {0x20, 0x01, 0x01, 0x2C}},
         200,
         3},
        {"unknown command ignored", {{0x33, 0x00, 0x00, 0x04}}, 100, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
        for (const auto& command : c.commands) {
            // Built as sendCommand builds it: command bytes first, zeros after.
            Sector sector{};
            std::memcpy(sector.data(), command.data(), command.size());
            ASSERT_TRUE(camera.write(kCommandOffset, sector.data(), sector.size()));
        }
        EXPECT_EQ(camera.globalGain(), c.gain);
        EXPECT_EQ(camera.exposure(), c.exposure);
    }
}

// Words at any register number are stored; writing them leaves the gain at its default of 100.
TEST(SimulatedCameraMailbox, AnySensorWordCanBeWritten) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
    writeSensorWord(camera, 0x0034, 0x0078);
    writeSensorWord(camera, 0xABCD, 0x1234);
    EXPECT_EQ(camera.sensorWord(0x0034), 0x0078);
    EXPECT_EQ(camera.sensorWord(0xABCD), 0x1234);
    EXPECT_EQ(camera.globalGain(), 100);
}

// Reads and writes must accept or refuse each case alike. Offset and length must be whole 512-byte
// sectors on the disk; an offset whose end would pass the top of the 64-bit range is refused, and
// an empty transfer succeeds.
TEST(SimulatedCameraMailbox, TransfersMustBeWholeSectorsOnTheDisk) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
    std::vector<uint8_t> buffer(2048);
    struct Case {
        const char* name;
        uint64_t offset;
        size_t length;
        bool ok;
    };
    const Case cases[] = {
        {"identification sector", kIdentificationOffset, 512, true},
        {"sector 0", 0, 512, true},
        {"unaligned offset", kIdentificationOffset + 1, 512, false},
        {"partial sector", kIdentificationOffset, 511, false},
        {"past the end of the disk", uint64_t{1} << 40, 512, false},
        {"offset near the top of the range", ~uint64_t{0} - 511, 512, false},
        {"empty transfer", kIdentificationOffset, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(camera.read(c.offset, buffer.data(), c.length), c.ok);
        EXPECT_EQ(camera.write(c.offset, buffer.data(), c.length), c.ok);
    }
    // A null buffer is refused even with a valid offset and length.
    EXPECT_FALSE(camera.read(kIdentificationOffset, nullptr, 512));
    EXPECT_FALSE(camera.write(kCommandOffset, nullptr, 512));
}

// Sector 0 takes the write without error but keeps nothing: the read replaces the 0x5A pattern
// with zeros.
TEST(SimulatedCameraMailbox, OtherSectorsReadAsZerosAndIgnoreWrites) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
    std::vector<uint8_t> buffer(1024, 0x5A);
    ASSERT_TRUE(camera.write(0, buffer.data(), buffer.size()));
    ASSERT_TRUE(camera.read(0, buffer.data(), buffer.size()));
    EXPECT_EQ(buffer, std::vector<uint8_t>(1024, 0));
}

// The three-sector write starts at the identification sector and covers the command sector at
// buffer byte 512, so the command sector comes one sector after kIdentificationOffset; its command
// is carried out even though the write began elsewhere.
TEST(SimulatedCameraMailbox, CommandInsideALongerWriteIsCarriedOut) {
    SimulatedCamera camera(quickOptions(Scene::Kind::Still, Pacing::Manual));
    std::vector<uint8_t> sectors(1536, 0);
    sectors[512] = kWriteCommand;
    sectors[513] = 0x01;
    sectors[514] = 0x02;
    sectors[515] = 0x7F;
    ASSERT_TRUE(camera.write(kIdentificationOffset, sectors.data(), sectors.size()));
    EXPECT_EQ(camera.byteRegister(0x0102), 0x7F);
}

}  // namespace
}  // namespace tavrin::sim
