// A simulated camera: the device behind the disk mailbox, in-process.
//
// It answers the raw disk of a camera exactly as the device does, so the
// library cannot tell it from one:
//
//   byte offset  place                  what the camera does
//   0x20000      identification sector  read: "KORVEL USB 3.0 Camera V1.0", model
//                                       bytes 0x50 0x06 at 26 and 27, the
//                                       frame-available byte at 256, the register
//                                       result byte at 257; all other bytes 0
//   0x20200      command sector         write: 0x10 start, 0x20 write, 0x21 read
//   0x20400      frame data area        read: the newest completed frame, 494 lines
//                                       of 672 bytes (656 samples, 16 unused bytes)
//
// Every other sector of its small disk reads as zeros and ignores writes.
// Transfers must be whole sectors at sector offsets; others fail.
//
// Frames. The sensor runs from power-on (construction) at its own pace, so a
// single frame can be taken without a start command: one frame every
// 6.825 ms (525 lines of 13 us). Frames are numbered from 1 at power-on; the
// number counts every frame the sensor completed, read or not, so gaps show
// dropped frames (see scene.h for where the moving scene stamps it). Frames
// are produced lazily from a monotonic clock: there is no thread.
//
// Frame-available byte: 1 while the newest completed frame has not been
// read, 0 from a read of the frame data area (any read that includes its
// first sector) until the next frame completes. A read of the frame data area
// always delivers the newest completed frame (zeros before the first one).
// The start command drops the frame in progress and any unread frame: the
// byte is 0 until the first frame of the new sequence completes one frame
// period later.
//
// Registers. The camera keeps 65536 byte registers and 65536 sensor words.
//   20 hh ll vv   stores vv in byte register hhll.
//   21 hh ll      latches byte register hhll into the register result byte.
//   20 00 RR RR, then 20 01 VV VV
//                 sets sensor word RRRR to VVVV. The first sector is also a
//                 byte-register write (the device cannot tell them apart) and
//                 arms the sensor word write; the next command completes it
//                 when it has byte 1 = 1, otherwise it disarms it. Sensor word
//                 4 is the global gain (power-on 100), 0x9A the exposure
//                 (power-on 3); they set the brightness of frames completed
//                 after the write (see scene.h).
//
// Timing (settable): each transfer takes the transfer latency (125 us) plus
// its length at the data rate (400 MB/s), spent sleeping, never spinning, and
// outside the camera's lock, so a frame read lasts about 0.96 ms and a status
// poll about 0.13 ms, as on the device.
//
// Thread safety: every member function may be called from any thread at any
// time; transfers from several handles may overlap.
//
// Typical use in a test:
//
//   auto options = tavrin::sim::SimulatedCamera::Options{};
//   options.scene = tavrin::sim::Scene::Kind::Still;
//   options.timing = tavrin::sim::SimulatedCamera::Timing::instant();
//   tavrin::platform::useExplicitDriveTable();       // keep the host's disks out
//   tavrin::sim::AttachedCamera camera(2, options);   // "\\.\PhysicalDrive2"
//   ... drive the library ...
//   EXPECT_EQ(camera->globalGain(), 100);
//
// or without the drive table: SimulatedCamera camera(options);
// camera.read(kIdentificationOffset, sector, 512).
#pragma once

#include <array>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/storage/block_device.h"
#include "sim/frame_renderer.h"
#include "sim/scene.h"
#include "sim/sensor_layout.h"

namespace tavrin::sim {

class SimulatedCamera final : public platform::BlockDevice {
  public:
    // When frames complete.
    enum class Pacing {
        Sensor,     // every frame period, from power-on or the last start command
        Immediate,  // the next frame completes at the first read after the previous
                    // frame was read: the camera keeps pace with any reader
        Manual,     // only when the test calls completeFrames()
    };

    struct Timing {
        std::chrono::nanoseconds framePeriod = kSensorFramePeriod;  // Sensor pacing
        std::chrono::nanoseconds transferLatency = std::chrono::microseconds(125);
        double bytesPerSecond = 400e6;  // 0 or less: data takes no time

        // The device's timing (the defaults above).
        static Timing realistic() { return Timing{}; }
        // Transfers take no time; the frame period stays the sensor's. A host
        // that polls the status a fixed number of times then runs out of
        // polls long before a frame period: use Immediate or Manual pacing
        // with it.
        static Timing instant() {
            Timing timing;
            timing.transferLatency = std::chrono::nanoseconds(0);
            timing.bytesPerSecond = 0;
            return timing;
        }
    };

    // Faults count from construction or from the last setFaults(); 0 is off.
    struct Faults {
        // Every k-th transfer fails without effect (k-th, 2k-th, ...).
        uint32_t failEveryNthTransfer = 0;
        // After this many frame reads the camera is unplugged: every later
        // transfer fails, as for unplug().
        uint32_t unplugAfterFrames = 0;
        // The frame-available byte stays 0; frames can still be read.
        bool neverRaiseFrameAvailable = false;
        // After this many frame reads the camera falls silent: it still
        // answers every transfer, but the frame-available byte stays 0.
        uint32_t silentAfterFrames = 0;
    };

    struct Options {
        Scene::Kind scene = Scene::Kind::Moving;
        std::string picturePath;  // PNG or JPEG, for Scene::Kind::Picture
        Pacing pacing = Pacing::Sensor;
        Timing timing;
        Faults faults;
    };

    // Power-on. A picture that cannot be read leaves the still scene in its
    // place and the reason in sceneError().
    SimulatedCamera();
    explicit SimulatedCamera(Options options);
    ~SimulatedCamera() override;
    SimulatedCamera(const SimulatedCamera&) = delete;
    SimulatedCamera& operator=(const SimulatedCamera&) = delete;

    // Disk transfers at absolute byte offsets (whole sectors only).
    bool read(uint64_t offset, void* buffer, size_t length) override;
    bool write(uint64_t offset, const void* buffer, size_t length) override;
    // "USBSTOR\Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_1.00"
    std::string enumerationName() const override;
    // The disk's size: 8 MiB.
    std::optional<uint64_t> size() const override;

    // --- Observation (for tests) ---
    uint16_t globalGain() const { return sensorWord(kGlobalGainRegister); }
    uint16_t exposure() const { return sensorWord(kExposureRegister); }
    uint16_t sensorWord(uint16_t sensorRegister) const;
    uint8_t byteRegister(uint16_t address) const;
    // Sequence number of the newest completed frame (0 before the first).
    uint64_t framesProduced() const;
    // Reads of the frame data area served so far.
    uint64_t framesRead() const;
    // Transfers attempted so far, failed ones included.
    uint64_t transfers() const;
    bool frameAvailable() const;
    // The frame the last frame read delivered (kFrameReadLength bytes at the
    // 672-byte pitch), or empty before the first frame read.
    std::vector<uint8_t> lastFrameSent() const;
    Scene::Kind sceneKind() const { return scene_.kind(); }
    const std::string& sceneError() const { return sceneError_; }

    // --- Control (for tests) ---
    // Manual pacing: completes count frames now. Ignored in other pacings.
    void completeFrames(uint32_t count = 1);
    // Changes the timing; a new frame period counts from now (frames already
    // completed stay). Periods below 1 us are taken as 1 us.
    void setTiming(const Timing& timing);
    void setFramePeriod(std::chrono::nanoseconds period);
    // Replaces the faults and restarts their counts.
    void setFaults(const Faults& faults);
    // Unplugged: every transfer fails (after its latency) until replug().
    void unplug();
    void replug();
    bool unplugged() const;

  private:
    using Clock = std::chrono::steady_clock;

    struct LoadedScene {
        Scene scene;
        std::string error;
    };
    static LoadedScene loadScene(const Options& options);
    SimulatedCamera(const Options& options, LoadedScene loaded);

    // All with mutex_ held.
    // The newest completed frame at now; hostRead when the host is reading
    // (Immediate pacing completes a frame only then).
    uint64_t newestLocked(Clock::time_point now, bool hostRead) const;
    // Takes in the frames completed by now, with the sensor words in force.
    void advanceLocked(Clock::time_point now, bool hostRead);
    bool transferFailsLocked();
    bool silentLocked() const;
    void readLocked(uint64_t offset, uint8_t* buffer, size_t length, Clock::time_point now);
    void executeCommandLocked(const uint8_t* sector, Clock::time_point now);
    void startSequenceLocked(Clock::time_point now);
    void writeSensorWordLocked(uint16_t sensorRegister, uint16_t value, Clock::time_point now);
    void renderNewestLocked();

    // Sleeps out the rest of a transfer of length bytes that began at start.
    void finishTransfer(Clock::time_point start, size_t length) const;

    const Scene scene_;
    const std::string sceneError_;
    const Pacing pacing_;

    mutable std::mutex mutex_;
    Timing timing_;
    Faults faults_;
    uint64_t faultTransfers_ = 0;
    uint64_t faultFrames_ = 0;
    bool unplugged_ = false;

    // Frame sequence. In Sensor pacing frame base_ + k completes at epoch_ + k periods.
    Clock::time_point epoch_;
    uint64_t base_ = 0;
    uint64_t newest_ = 0;                     // newest completed frame
    uint64_t lastRead_ = 0;                   // newest frame read or dropped
    uint16_t newestGain_ = kUnityGlobalGain;  // sensor words the newest frame was exposed with
    uint16_t newestExposure_ = kUnityExposure;

    // Draws the frames that reads deliver. A read of the whole frame data
    // area gets its frame drawn straight into the host's buffer; any other
    // read of it copies from rendered_, the newest frame as drawn, kept with
    // what it was drawn from.
    FrameRenderer renderer_;
    std::vector<uint8_t> rendered_;
    bool renderedValid_ = false;
    uint64_t renderedSequence_ = 0;
    uint16_t renderedGain_ = 0;
    uint16_t renderedExposure_ = 0;

    // The frame the last frame read delivered (sequence 0: zeros).
    uint64_t lastSentSequence_ = 0;
    uint16_t lastSentGain_ = 0;
    uint16_t lastSentExposure_ = 0;

    uint64_t framesRead_ = 0;
    uint64_t transfers_ = 0;

    std::array<uint8_t, 65536> byteRegisters_{};
    std::array<uint16_t, 65536> sensorWords_{};
    bool sensorWriteArmed_ = false;
    uint16_t armedRegister_ = 0;
    uint8_t registerResult_ = 0;
};

// A camera attached to the drive table for the life of this object:
// "\\.\PhysicalDrive<drive>" opens it. The destructor detaches the drive.
class AttachedCamera {
  public:
    explicit AttachedCamera(int drive, SimulatedCamera::Options options = {});
    ~AttachedCamera();
    AttachedCamera(const AttachedCamera&) = delete;
    AttachedCamera& operator=(const AttachedCamera&) = delete;

    SimulatedCamera& operator*() const { return *camera_; }
    SimulatedCamera* operator->() const { return camera_.get(); }
    const std::shared_ptr<SimulatedCamera>& camera() const { return camera_; }
    int drive() const { return drive_; }

  private:
    int drive_;
    std::shared_ptr<SimulatedCamera> camera_;
};

// Creates a camera and attaches it at drive number (replacing any drive
// there); the drive table shares ownership until detachSimulatedCamera(drive)
// or platform::detachDrive(drive).
std::shared_ptr<SimulatedCamera> attachSimulatedCamera(int drive,
                                                       SimulatedCamera::Options options = {});
void detachSimulatedCamera(int drive);

}  // namespace tavrin::sim
