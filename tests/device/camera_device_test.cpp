/*
 * Exercises the camera device against a fake disk on drive 1: its fixed geometry and sizes, the
 * clamped timeout and sensor values, the two-sector sensor writes, and the streaming lifecycle.
 * Each test builds a fresh device in SetUp, which probes the disk, and then clears the fake's log
 * so that only the transfers the test itself causes are counted. Streaming tests drive a
 * background reading thread by releasing frames on the fake and waiting for them with eventually.
 * Other tests cover pause, resume, single shots, races between stop and fetch, and how quickly
 * stop and pause act against a slow or unplugged camera.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include "device/camera_device_730qv.h"
#include "device/fake_disk.h"

namespace tavrin::device {
namespace {

using namespace std::chrono_literals;
using testing::eventually;
using testing::FakeDisk;
using testing::FakeDrives;
using testing::head;

class CameraDeviceTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // Drive 1 is used because the probe never opens drive 0.
        disk_ = drives_.attach(1);
        device_ = std::make_unique<CameraDevice730QV>();
        ASSERT_TRUE(device_->isOpen());
        // Drops the probe's transfers so that transferCount and commands count from zero in every
        // test.
        disk_->clearLog();
    }

    // The device is destroyed here, before the fake disk and the drive table, so that its reading
    // thread stops while the disk it reads still exists.
    void TearDown() override { device_.reset(); }

    // Releases one frame and waits until the reading thread completed it.
    void deliverFrame() {
        // Sequence numbers follow the fake's served counter, so the new frame must carry before +
        // 1.
        const uint32_t before = disk_->framesServed();
        disk_->releaseFrames(1);
        ASSERT_TRUE(eventually(
            [&] { return device_->GetFrameStatus() == 3 && disk_->framesServed() > before; }));
        // The fake counts a frame as soon as its data read is answered, so the first wait can pass
        // before the reading thread has stored it. Waiting for the newest slot to show the new
        // sequence makes sure the frame has really landed.
        ASSERT_TRUE(eventually([&] {
            const FrameSlots& slots = device_->slots();
            return slots.sequence(slots.newest()) == static_cast<int32_t>(before + 1);
        }));
    }

    FakeDrives drives_;
    std::shared_ptr<FakeDisk> disk_;
    std::unique_ptr<CameraDevice730QV> device_;
};

TEST_F(CameraDeviceTest, ReportsTheSensorGeometryAndSizes) {
    int x = -1, y = -1, width = 0, height = 0, subSample = -1;
    device_->GetGeometry(&x, &y, &width, &height, &subSample);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    // Image bytes equal width times height: 656 × 494 = 324064. The frame read is longer because
    // the fake serves each line padded to a wider pitch.
    EXPECT_EQ(width, 656);
    EXPECT_EQ(height, 494);
    EXPECT_EQ(subSample, 0);
    // The call reports success but changes nothing, as the second GetGeometry shows.
    EXPECT_EQ(device_->SetGeometry(10, 10, 100, 100, 1), 1);  // ignored
    device_->GetGeometry(&x, &y, &width, &height, &subSample);
    EXPECT_EQ(width, 656);
    EXPECT_EQ(device_->GetFrameReadLength(), 332288u);
    EXPECT_EQ(device_->GetImageBytes(), 324064u);
}

TEST_F(CameraDeviceTest, DeviceTimeoutAcceptsOneToTenThousand) {
    EXPECT_EQ(device_->GetDeviceTimeout(), 3000u);
    struct Case {
        uint32_t value;
        uint32_t kept;
    } cases[] = {{0, 3000}, {10001, 3000}, {1, 1}, {10000, 10000}, {0xFFFFFFFFu, 10000}};
    for (const Case& c : cases) {
        device_->SetDeviceTimeout(c.value);
        EXPECT_EQ(device_->GetDeviceTimeout(), c.kept) << c.value;
    }
}

// None of these hooks may touch the disk, and output arguments keep the caller's values.
TEST_F(CameraDeviceTest, UnsupportedHooksReturnTheirFixedValues) {
    int clock = 5;
    uint8_t srom = 9;
    EXPECT_EQ(device_->GetClock(&clock), 0);
    EXPECT_EQ(clock, 5);
    EXPECT_EQ(device_->ReadSromId(0, &srom), 0);
    EXPECT_EQ(srom, 9);
    EXPECT_EQ(device_->WriteSromId(0, 1), 0);
    EXPECT_EQ(device_->SetMirrorH(1), 1);
    EXPECT_EQ(device_->GetMirrorH(), 0);
    EXPECT_EQ(device_->SetBitDepth(1), 0);
    EXPECT_EQ(device_->SetStreamOption(0), 0);
    EXPECT_EQ(disk_->transferCount(), 0u);
}

// With a budget of 1, a read that finds no frame polls exactly once and returns 0; once a frame is
// released, the same call returns 1.
TEST_F(CameraDeviceTest, FrameReadWithBudgetOfOnePollsOnce) {
    device_->SetDeviceTimeout(1);
    std::vector<uint8_t> frame(device_->GetFrameReadLength());
    EXPECT_EQ(device_->ReadFrame(frame.data(), static_cast<uint32_t>(frame.size())), 0);
    EXPECT_EQ(disk_->transferCount(), 1u);
    disk_->releaseFrames(1);
    EXPECT_EQ(device_->ReadFrame(frame.data(), static_cast<uint32_t>(frame.size())), 1);
}

TEST_F(CameraDeviceTest, WordPairsUseTwoByteRegisters) {
    // ReadWordPair takes the high byte from the given address and the low byte from the next one,
    // so 0x12 and 0x34 combine into 0x1234.
    disk_->setRegister(0x0012, 0x12);
    disk_->setRegister(0x0013, 0x34);
    uint16_t value = 0;
    ASSERT_EQ(device_->ReadWordPair(0x0012, &value), 1);
    EXPECT_EQ(value, 0x1234);
    EXPECT_EQ(disk_->commands(), (std::vector{head(0x21, 0, 0x12, 0), head(0x21, 0, 0x13, 0)}));

    disk_->clearLog();
    // The first transfer, the high-byte write, fails.
    disk_->failTransfer(1);
    EXPECT_EQ(device_->WriteWordPair(0x0040, 0xABCD), 0);
    // The low byte is still written after the high byte failed.
    EXPECT_EQ(disk_->commands(),
              (std::vector{head(0x20, 0, 0x40, 0xAB), head(0x20, 0, 0x41, 0xCD)}));

    disk_->clearLog();
    // A failure partway through the read makes the whole call return 0 without touching the
    // output, so no half-built word escapes.
    disk_->failTransfer(4);
    value = 0x7777;
    EXPECT_EQ(device_->ReadWordPair(0x0012, &value), 0);
    EXPECT_EQ(value, 0x7777);
}

// Each sensor write is a phase-0 sector carrying the sensor register number, followed by a phase-1
// sector carrying the high and low bytes. Gain is capped at 1023 (0x03FF) and truncated to 16 bits
// first, so 65543 becomes 7. Exposure is held between 2 and 524 (0x020C), and -5, read as
// unsigned, clamps to 524.
TEST_F(CameraDeviceTest, GainAndExposureAreClampedAndSentAsSensorWords) {
    struct Case {
        bool gain;
        int32_t value;
        std::array<uint8_t, 4> number;
        std::array<uint8_t, 4> word;
    } cases[] = {
        {true, 1023, head(0x20, 0, 0, 4), head(0x20, 1, 0x03, 0xFF)},
        {true, 5000, head(0x20, 0, 0, 4), head(0x20, 1, 0x03, 0xFF)},
        {true, 65536 + 7, head(0x20, 0, 0, 4), head(0x20, 1, 0x00, 0x07)},  // taken as 16 bits
        {false, 100, head(0x20, 0, 0, 0x9A), head(0x20, 1, 0x00, 0x64)},
        {false, 1, head(0x20, 0, 0, 0x9A), head(0x20, 1, 0x00, 0x02)},
        {false, 600, head(0x20, 0, 0, 0x9A), head(0x20, 1, 0x02, 0x0C)},
        {false, -5, head(0x20, 0, 0, 0x9A), head(0x20, 1, 0x02, 0x0C)},  // unsigned: large
    };
    for (const Case& c : cases) {
        disk_->clearLog();
        const int result = c.gain ? device_->SetGlobalGain(c.value) : device_->SetExposure(c.value);
        EXPECT_EQ(result, 1) << c.value;
        EXPECT_EQ(disk_->commands(), (std::vector{c.number, c.word})) << c.value;
    }
    // The getters return the last values stored after clamping: gain 7 and exposure 524.
    EXPECT_EQ(device_->GetGlobalGain(), 7);
    uint16_t exposure = 0;
    EXPECT_EQ(device_->GetExposure(&exposure), 1);
    EXPECT_EQ(exposure, 524);
}

TEST_F(CameraDeviceTest, FailedSensorWriteIsReportedButTheValueKept) {
    // The phase-1 sector fails, yet GetGlobalGain still reports 200: the value is kept even though
    // the write reported 0.
    disk_->failTransfer(2);
    EXPECT_EQ(device_->SetGlobalGain(200), 0);
    EXPECT_EQ(device_->GetGlobalGain(), 200);
    disk_->clearLog();
    disk_->failTransfer(1);
    EXPECT_EQ(device_->SetExposure(50), 0);
    EXPECT_EQ(disk_->transferCount(), 1u);  // phase 1 not sent after phase 0 failed
}

// Starting sends the start command and then rewrites the stored gain (300 = 0x012C) and exposure,
// in that order. Stopping frees the frame slots.
TEST_F(CameraDeviceTest, StartSendsStartCommandThenRenewsGainAndExposure) {
    device_->SetGlobalGain(300);
    device_->SetExposure(100);
    disk_->clearLog();
    ASSERT_EQ(device_->StartContinuous(), 0);
    EXPECT_EQ(device_->readingState(), ReadingState::Continuous);
    EXPECT_EQ(disk_->commands(),
              (std::vector{head(0x10, 0, 0, 0), head(0x20, 0, 0, 4), head(0x20, 1, 0x01, 0x2C),
                           head(0x20, 0, 0, 0x9A), head(0x20, 1, 0x00, 0x64)}));
    EXPECT_EQ(device_->StopReading(), 0);
    EXPECT_EQ(device_->readingState(), ReadingState::Idle);
    EXPECT_FALSE(device_->slots().allocated());
}

// If the start command fails, nothing else is sent and the device stays Idle.
TEST_F(CameraDeviceTest, StartFailsWhenTheStartCommandCannotBeWritten) {
    disk_->failTransfer(1);
    EXPECT_NE(device_->StartContinuous(), 0);
    EXPECT_EQ(device_->readingState(), ReadingState::Idle);
    EXPECT_EQ(disk_->transferCount(), 1u);
}

// Status is 2 while streaming with nothing new and 3 while a frame is waiting to be fetched;
// fetching it drops the status back to 2.
TEST_F(CameraDeviceTest, FrameStatusShowsUndeliveredFrames) {
    ASSERT_EQ(device_->StartContinuous(), 0);
    EXPECT_EQ(device_->GetFrameStatus(), 2);
    deliverFrame();
    EXPECT_EQ(device_->GetFrameStatus(), 3);
    std::vector<uint8_t> image(device_->GetImageBytes());
    EXPECT_EQ(device_->FetchLatest(image.data(), 0, 0, 1), 0);
    EXPECT_EQ(device_->lastDelivered(), 1);
    EXPECT_EQ(device_->GetFrameStatus(), 2);
    deliverFrame();
    EXPECT_EQ(device_->GetFrameStatus(), 3);
}

TEST_F(CameraDeviceTest, EachFrameGoesToTheSlotAfterTheNewest) {
    ASSERT_EQ(device_->StartContinuous(), 0);
    // With three slots, the first frame goes after slot 0, so frames 1 to 5 land in slots 1, 2, 0,
    // 1, 2.
    const int expectedSlots[] = {1, 2, 0, 1, 2};
    for (int frame = 1; frame <= 5; ++frame) {
        deliverFrame();
        const int slot = expectedSlots[frame - 1];
        EXPECT_EQ(device_->slots().newest(), slot) << frame;
        EXPECT_EQ(device_->slots().sequence(slot), frame) << frame;
    }
}

TEST_F(CameraDeviceTest, FetchLatestWritesExactlyOnePackedImage) {
    ASSERT_EQ(device_->StartContinuous(), 0);
    deliverFrame();
    deliverFrame();
    // Guard bytes past the packed image must stay 0xCD, which proves the 16 padding bytes of each
    // line were dropped rather than copied.
    constexpr size_t kGuard = 64;
    std::vector<uint8_t> image(testing::kImageBytes + kGuard, 0xCD);
    ASSERT_EQ(device_->FetchLatest(image.data(), 0, 0, 1), 0);
    for (size_t i = testing::kImageBytes; i < image.size(); ++i) {
        ASSERT_EQ(image[i], 0xCD) << "byte " << i << " written past the image";
    }
    for (uint32_t line = 0; line < testing::kLines; ++line) {
        for (uint32_t column = 0; column < testing::kSamples; ++column) {
            // Frame 2 is expected because the newest of the two delivered frames is the one
            // fetched.
            ASSERT_EQ(image[line * testing::kSamples + column],
                      testing::frameSample(2, line, column))
                << "line " << line << " column " << column;
        }
    }
}

TEST_F(CameraDeviceTest, FetchLatestWithoutAFrameFailsAndWritesNothing) {
    std::vector<uint8_t> image(testing::kImageBytes, 0xCD);
    // Fetching fails both before any start and after a start with no frame yet, and also fails on
    // a null destination; the image is never written.
    EXPECT_NE(device_->FetchLatest(image.data(), 0, 0, 1), 0);  // never started
    ASSERT_EQ(device_->StartContinuous(), 0);
    EXPECT_NE(device_->FetchLatest(image.data(), 0, 0, 1), 0);
    EXPECT_NE(device_->FetchLatest(nullptr, 0, 0, 1), 0);
    EXPECT_EQ(image[0], 0xCD);
}

TEST_F(CameraDeviceTest, PauseWhileIdleDoesNothing) {
    EXPECT_EQ(device_->PauseReading(), 0);
    device_->ResumeReading(0);
    EXPECT_EQ(device_->readingState(), ReadingState::Idle);
    // Resume does nothing without a stream to resume.
    device_->ResumeReading(1);  // nothing to resume without a stream
    EXPECT_EQ(device_->readingState(), ReadingState::Idle);
}

TEST_F(CameraDeviceTest, PausedStreamReadsNothingUntilResumed) {
    ASSERT_EQ(device_->StartContinuous(), 0);
    ASSERT_EQ(device_->PauseReading(), 1);
    EXPECT_EQ(device_->readingState(), ReadingState::Paused);
    disk_->clearLog();
    disk_->releaseFrames(1);
    // While paused, the released frame causes no disk traffic at all.
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(disk_->transferCount(), 0u);
    device_->ResumeReading(1);
    EXPECT_EQ(device_->readingState(), ReadingState::Continuous);
    EXPECT_TRUE(eventually([&] { return device_->GetFrameStatus() == 3; }));
}

TEST_F(CameraDeviceTest, SensorWritesDuringAStreamPauseAndResumeIt) {
    ASSERT_EQ(device_->StartContinuous(), 0);
    deliverFrame();
    // Twenty writes in a row each pause and resume the stream; afterwards the state is Continuous
    // and a further frame still arrives.
    for (int gain = 0; gain < 20; ++gain) {
        ASSERT_EQ(device_->SetGlobalGain(gain), 1);
        ASSERT_EQ(device_->readingState(), ReadingState::Continuous);
    }
    deliverFrame();
}

// A device that notes which stretch of the fake disk's log each frame read of
// its reading thread took: its polls and, when a frame came, its data.
class ReadSpansDevice : public CameraDevice730QV {
  public:
    struct Span {
        size_t begin;  // index in the log of the read's first transfer
        size_t end;    // index after its last transfer
    };

    explicit ReadSpansDevice(const FakeDisk& disk) : disk_(disk) {}
    // The reading thread runs this class's ReadFrame, so it ends here, while
    // the whole object still exists.
    ~ReadSpansDevice() override { StopReading(); }

    // The span is opened before the base read and closed after it, so it covers the read's polls
    // as well as its frame data. The lock guards only the list, so two reads are never serialised
    // by it.
    int ReadFrame(uint8_t* destination, uint32_t length) override {
        const size_t begin = disk_.transferCount();
        const int read = CameraDevice730QV::ReadFrame(destination, length);
        std::lock_guard lock(mutex_);
        spans_.push_back({begin, disk_.transferCount()});
        return read;
    }
    std::vector<Span> spans() const {
        std::lock_guard lock(mutex_);
        return spans_;
    }

  private:
    const FakeDisk& disk_;
    mutable std::mutex mutex_;
    std::vector<Span> spans_;
};

// A write to the command offset is a command sector, whether it is a sensor write or the start
// command.
bool isCommand(const testing::Transfer& transfer) {
    return transfer.write && transfer.offset == kCommandOffset;
}

TEST_F(CameraDeviceTest, SensorWriteDuringAStreamKeepsOutOfEveryFrameRead) {
    // The fixture's device is removed so that only one device drives the disk.
    device_.reset();
    auto device = std::make_unique<ReadSpansDevice>(*disk_);
    // A camera without a frame keeps the reading thread polling, inside a
    // frame read, nearly all the time.
    disk_->setPollDelay(200us);
    ASSERT_EQ(device->StartContinuous(), 0);
    for (int32_t gain = 0; gain < 20; ++gain) {
        // The pause gives the reading thread time to go back to polling, so the next write has to
        // interrupt a read in progress.
        std::this_thread::sleep_for(3ms);  // back to polling after the last write
        ASSERT_EQ(device->SetGlobalGain(gain), 1);
    }
    disk_->releaseFrames(1);
    EXPECT_TRUE(eventually([&] { return disk_->framesServed() == 1; }))
        << "the stream did not go on after the writes";
    device->StopReading();

    const std::vector<testing::Transfer> log = disk_->transfers();
    const std::vector<ReadSpansDevice::Span> spans = device->spans();
    // Two rules are checked: no command sector may fall within a frame read's span, and a phase-0
    // sensor sector must be followed directly by its phase-1 sector.
    for (size_t i = 0; i < log.size(); ++i) {
        if (!isCommand(log[i])) {
            continue;
        }
        for (const ReadSpansDevice::Span& span : spans) {
            EXPECT_FALSE(span.begin <= i && i < span.end)
                << "command sector " << i << " went out during the frame read of transfers "
                << span.begin << " to " << span.end - 1;
        }
        const bool phaseZero = log[i].head[0] == kWriteCommand && log[i].head[1] == 0;
        if (phaseZero) {
            ASSERT_LT(i + 1, log.size());
            EXPECT_TRUE(isCommand(log[i + 1]) && log[i + 1].head[1] == 1)
                << "transfer " << i + 1 << " came between the two sectors of a sensor write";
        }
    }
}

TEST_F(CameraDeviceTest, SingleShotDeliversOneFrameAndEndsItsThread) {
    // The frame is released before the start, so the first poll of the shot already finds it.
    disk_->releaseFrames(1);
    ASSERT_EQ(device_->StartSingleShot(), 0);
    std::vector<uint8_t> image(testing::kImageBytes, 0);
    ASSERT_EQ(device_->FetchSingleShot(image.data(), 0, 0, 1), 0);
    EXPECT_EQ(device_->readingState(), ReadingState::Idle);
    EXPECT_EQ(image[656 * 10 + 5], testing::frameSample(1, 10, 5));
    EXPECT_EQ(device_->lastDelivered(), 1);
    EXPECT_EQ(device_->slots().sequence(0), 1);
    // Another shot starts afresh.
    disk_->releaseFrames(1);
    // The fake's frame counter keeps running, so the second shot gets frame 2 and starts in fresh
    // slots.
    ASSERT_EQ(device_->StartSingleShot(), 0);
    ASSERT_EQ(device_->FetchSingleShot(image.data(), 0, 0, 1), 0);
    EXPECT_EQ(image[0], testing::frameSample(2, 0, 0));
}

TEST_F(CameraDeviceTest, SingleShotWithoutAFrameFailsAfterTheTimeout) {
    // A short budget makes the fetch give up quickly; after that the thread is gone, the slots are
    // freed and the image is untouched.
    device_->SetDeviceTimeout(50);
    ASSERT_EQ(device_->StartSingleShot(), 0);
    std::vector<uint8_t> image(testing::kImageBytes, 0xCD);
    EXPECT_NE(device_->FetchSingleShot(image.data(), 0, 0, 1), 0);
    EXPECT_EQ(device_->readingState(), ReadingState::Idle);
    EXPECT_FALSE(device_->slots().allocated());
    EXPECT_EQ(image[0], 0xCD);
    // No thread is left behind: nothing touches the disk any more.
    const size_t transfers = disk_->transferCount();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(disk_->transferCount(), transfers);
}

TEST_F(CameraDeviceTest, StopAndSingleShotFetchMayRaceFromTwoThreads) {
    // Each call ends the reading thread; together they end it once, and
    // neither waits on an event that the other has freed.
    device_->SetDeviceTimeout(30);
    std::vector<uint8_t> image(testing::kImageBytes);
    // Odd rounds release a frame, so the fetch may finish before the stop does; even rounds time
    // out after 30 ms. Either way, both calls return and the device ends Idle.
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        if (round % 2 == 1) {
            disk_->releaseFrames(1);
        }
        ASSERT_EQ(device_->StartSingleShot(), 0);
        std::thread fetcher([&] { device_->FetchSingleShot(image.data(), 0, 0, 1); });
        EXPECT_EQ(device_->StopReading(), 0);
        fetcher.join();
        EXPECT_EQ(device_->readingState(), ReadingState::Idle);
        EXPECT_FALSE(device_->slots().allocated());
    }
    const size_t transfers = disk_->transferCount();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(disk_->transferCount(), transfers) << "a reading thread was left behind";
}

TEST_F(CameraDeviceTest, FetchSingleShotWithoutAShotFails) {
    std::vector<uint8_t> image(testing::kImageBytes);
    EXPECT_NE(device_->FetchSingleShot(image.data(), 0, 0, 1), 0);
}

TEST_F(CameraDeviceTest, StopIsPromptEvenWhilePollingASlowCamera) {
    disk_->setPollDelay(1ms);
    // With 1 ms per empty poll, a single read could run about ten seconds, so a stop that finishes
    // within 2 s must interrupt the read rather than wait for it.
    device_->SetDeviceTimeout(10000);  // ten seconds of polls for one frame read
    ASSERT_EQ(device_->StartContinuous(), 0);
    std::this_thread::sleep_for(20ms);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(device_->StopReading(), 0);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 2s);
}

TEST_F(CameraDeviceTest, PauseIsPromptEvenWhilePollingASlowCamera) {
    disk_->setPollDelay(1ms);
    device_->SetDeviceTimeout(10000);
    ASSERT_EQ(device_->StartContinuous(), 0);
    // The write has to pause the stream first. If the pause waited out the ten-second read, the
    // test would take that long.
    EXPECT_EQ(device_->SetGlobalGain(300), 1);
    EXPECT_EQ(device_->GetGlobalGain(), 300);
}

TEST_F(CameraDeviceTest, UnpluggedCameraFailsQuicklyAndStopsCleanly) {
    ASSERT_EQ(device_->StartContinuous(), 0);
    deliverFrame();
    // After the unplug, the sensor write fails but leaves the stream state unchanged. Stop still
    // succeeds, and a restart returns 1 because the start command cannot be sent.
    disk_->unplug();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(device_->SetGlobalGain(100), 0);
    EXPECT_EQ(device_->readingState(), ReadingState::Continuous);
    EXPECT_EQ(device_->StopReading(), 0);
    EXPECT_EQ(device_->StartContinuous(), 1);  // the start command cannot go out
}

TEST_F(CameraDeviceTest, DestroyingAStreamingDeviceStopsItsThread) {
    ASSERT_EQ(device_->StartContinuous(), 0);
    deliverFrame();
    device_.reset();
    // Once the device is destroyed, its thread must no longer touch the disk.
    const size_t transfers = disk_->transferCount();
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(disk_->transferCount(), transfers);
}

}  // namespace
}  // namespace tavrin::device
