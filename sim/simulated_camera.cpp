/*
 * Simulates the camera as a small disk whose sectors form a mailbox: the host writes commands into
 * the command sector, polls the identification sector for the frame-available byte and register
 * results, and reads frames from the frame data area. All state is guarded by mutex_; read and
 * write release it before finishTransfer sleeps out the transfer's modelled cost. newestLocked
 * works out the frame count from the pacing mode and the clock when asked. advanceLocked stores
 * that count with the gain and exposure words then in force. Faults can fail transfers, silence
 * the available flag or unplug the camera after a number of frames.
 */
#include "sim/simulated_camera.h"

#include <algorithm>
#include <cstring>
#include <thread>

#include "platform/storage/drive_table.h"
#include "sim/camera_registration.h"

namespace tavrin::sim {

namespace {

// The camera's disk is small: the mailbox and the frame data area fit well
// inside it, and anything past it fails like a read past the end of a disk.
constexpr uint64_t kDiskBytes = uint64_t{8} << 20;

// The identification sector holds this text without its terminator, then the two model bytes at
// offset 26, where the text ends.
constexpr char kIdentificationText[] = "KORVEL USB 3.0 Camera V1.0";
constexpr uint8_t kModelByte1 = 0x50;
constexpr uint8_t kModelByte2 = 0x06;
constexpr size_t kModelByteOffset = 26;

// Lower bound for the frame period: newestLocked divides by it, so 0 or a negative period is
// raised to this.
constexpr std::chrono::nanoseconds kShortestFramePeriod = std::chrono::microseconds(1);

// Both ends must fall on sector boundaries inside the disk; the length test uses a subtraction so
// offset + length cannot overflow.
bool wholeSectors(uint64_t offset, size_t length) {
    return offset % kSectorSize == 0 && length % kSectorSize == 0 && offset <= kDiskBytes &&
           length <= kDiskBytes - offset;
}

// Copies the part of [placeOffset, placeOffset + placeLength) that a transfer
// of [offset, offset + length) covers, from place into buffer.
void copyOverlap(uint64_t offset, uint8_t* buffer, size_t length, uint64_t placeOffset,
                 const uint8_t* place, size_t placeLength) {
    // Example: a 1024-byte read at 0x1FE00 and the sector at 0x20000 give begin 0x20000 and end
    // 0x20200, so 512 bytes go to buffer + 512.
    const uint64_t begin = std::max(offset, placeOffset);
    const uint64_t end = std::min(offset + length, placeOffset + placeLength);
    if (begin < end) {
        std::memcpy(buffer + (begin - offset), place + (begin - placeOffset), end - begin);
    }
}

// Half-open ranges: ranges that only touch do not overlap.
bool overlaps(uint64_t offset, size_t length, uint64_t placeOffset, size_t placeLength) {
    return offset < placeOffset + placeLength && placeOffset < offset + length;
}

std::chrono::nanoseconds usablePeriod(std::chrono::nanoseconds period) {
    return std::max(period, kShortestFramePeriod);
}

}  // namespace

// An unreadable picture falls back to the still scene with a reason kept in sceneError_; Moving
// breaks out so that any unlisted kind also ends with the moving scene.
SimulatedCamera::LoadedScene SimulatedCamera::loadScene(const Options& options) {
    switch (options.scene) {
        case Scene::Kind::Moving:
            break;
        case Scene::Kind::Still:
            return {Scene::still(), {}};
        case Scene::Kind::Picture: {
            RgbPicture picture;
            std::string error;
            if (readPictureFile(options.picturePath, picture, &error)) {
                return {Scene::picture(picture), {}};
            }
            return {Scene::still(), error.empty() ? "cannot read the picture" : error};
        }
    }
    return {Scene::moving(), {}};
}

SimulatedCamera::SimulatedCamera() : SimulatedCamera(Options{}) {}

SimulatedCamera::SimulatedCamera(Options options) : SimulatedCamera(options, loadScene(options)) {}

SimulatedCamera::SimulatedCamera(const Options& options, LoadedScene loaded)
    : scene_(std::move(loaded.scene)),
      sceneError_(std::move(loaded.error)),
      pacing_(options.pacing),
      timing_(options.timing),
      faults_(options.faults),
      epoch_(Clock::now()),
      renderer_(scene_),
      rendered_(kFrameReadLength) {
    // Clamped here as in setTiming, so every path that sets a period applies the floor.
    timing_.framePeriod = usablePeriod(timing_.framePeriod);
    // Only the two registers that change the picture are given their power-on values.
    sensorWords_[kGlobalGainRegister] = kUnityGlobalGain;
    sensorWords_[kExposureRegister] = kUnityExposure;
}

SimulatedCamera::~SimulatedCamera() = default;

std::string SimulatedCamera::enumerationName() const {
    return "USBSTOR\\Disk&Ven_KORVEL&Prod_USB3.0_730QV&Rev_1.00";
}

std::optional<uint64_t> SimulatedCamera::size() const {
    return kDiskBytes;
}

// faultFrames_ counts frames taken since the last setFaults; a silentAfterFrames of 0 turns that
// limit off.
bool SimulatedCamera::silentLocked() const {
    return faults_.neverRaiseFrameAvailable ||
           (faults_.silentAfterFrames != 0 && faultFrames_ >= faults_.silentAfterFrames);
}

// A failed fault check, unplugging or a misaligned range leaves buffer untouched; a zero-length
// read may pass a null buffer. finishTransfer charges the time even for a failed transfer.
bool SimulatedCamera::read(uint64_t offset, void* buffer, size_t length) {
    const Clock::time_point start = Clock::now();
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!transferFailsLocked() && wholeSectors(offset, length) &&
            (buffer != nullptr || length == 0)) {
            readLocked(offset, static_cast<uint8_t*>(buffer), length, Clock::now());
            done = true;
        }
    }
    finishTransfer(start, length);
    return done;
}

// Only a write covering the command sector has an effect, and every other byte is dropped; the
// command is found at its offset in the buffer, so a multi-sector write that spans it also
// executes it.
bool SimulatedCamera::write(uint64_t offset, const void* buffer, size_t length) {
    const Clock::time_point start = Clock::now();
    bool done = false;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (!transferFailsLocked() && wholeSectors(offset, length) &&
            (buffer != nullptr || length == 0)) {
            if (overlaps(offset, length, kCommandOffset, kSectorSize)) {
                const auto* bytes = static_cast<const uint8_t*>(buffer);
                executeCommandLocked(bytes + (kCommandOffset - offset), Clock::now());
            }
            done = true;
        }
    }
    finishTransfer(start, length);
    return done;
}

// Counts every attempt. While unplugged, faultTransfers_ does not advance; with
// failEveryNthTransfer 3, the 3rd, 6th, … transfers since setFaults fail.
bool SimulatedCamera::transferFailsLocked() {
    ++transfers_;
    if (unplugged_) {
        return true;
    }
    ++faultTransfers_;
    return faults_.failEveryNthTransfer != 0 && faultTransfers_ % faults_.failEveryNthTransfer == 0;
}

// The cost is measured from start, taken before the lock, so time spent in the transfer counts
// toward it. With latency 1 ms and 512000 bytes per second, a 512-byte transfer lasts at least 2
// ms.
void SimulatedCamera::finishTransfer(Clock::time_point start, size_t length) const {
    std::chrono::nanoseconds cost;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        cost = timing_.transferLatency;
        if (timing_.bytesPerSecond > 0) {
            cost += std::chrono::nanoseconds(
                static_cast<int64_t>(double(length) * 1e9 / timing_.bytesPerSecond));
        }
    }
    if (cost.count() > 0) {
        std::this_thread::sleep_until(start + cost);
    }
}

// Sensor pacing adds whole periods since epoch_ to base_ and never goes below newest_: with a
// period of 6.825 ms, base_ 10 and 20 ms elapsed, the count is 12. With Immediate pacing, a host
// read after every frame has been taken creates exactly one more. Manual pacing moves only through
// completeFrames.
uint64_t SimulatedCamera::newestLocked(Clock::time_point now, bool hostRead) const {
    switch (pacing_) {
        case Pacing::Sensor:
            if (now > epoch_) {
                return std::max(newest_, base_ + uint64_t((now - epoch_) / timing_.framePeriod));
            }
            return newest_;
        case Pacing::Immediate:
            return hostRead && newest_ <= lastRead_ ? lastRead_ + 1 : newest_;
        case Pacing::Manual:
            return newest_;
    }
    return newest_;
}

void SimulatedCamera::advanceLocked(Clock::time_point now, bool hostRead) {
    const uint64_t newest = newestLocked(now, hostRead);
    if (newest > newest_) {
        // Frames completed since the last look were exposed with the sensor
        // words in force now: every sensor word write looks first.
        newest_ = newest;
        newestGain_ = sensorWords_[kGlobalGainRegister];
        newestExposure_ = sensorWords_[kExposureRegister];
    }
}

// Zero-length reads return before advancing, so they neither make nor take a frame.
void SimulatedCamera::readLocked(uint64_t offset, uint8_t* buffer, size_t length,
                                 Clock::time_point now) {
    if (length == 0) {
        return;
    }
    advanceLocked(now, true);
    // The read of a whole frame, the one a streaming host makes, is drawn in
    // place; anything else starts from zeros.
    const bool wholeFrame = offset == kFrameDataOffset && length == kFrameReadLength && newest_ > 0;
    // While newest_ is 0 no frame exists, and the frame area reads as zeros.
    if (!wholeFrame) {
        std::memset(buffer, 0, length);
    }

    if (overlaps(offset, length, kIdentificationOffset, kSectorSize)) {
        uint8_t sector[kSectorSize] = {};
        std::memcpy(sector, kIdentificationText, sizeof kIdentificationText - 1);
        sector[kModelByteOffset] = kModelByte1;
        sector[kModelByteOffset + 1] = kModelByte2;
        // 1 while a frame newer than the last one taken exists, unless a fault silences it.
        sector[kFrameAvailableByte] = !silentLocked() && newest_ > lastRead_ ? 1 : 0;
        sector[kRegisterResultByte] = registerResult_;
        copyOverlap(offset, buffer, length, kIdentificationOffset, sector, kSectorSize);
    }

    if (overlaps(offset, length, kFrameDataOffset, kFrameReadLength)) {
        if (wholeFrame) {
            // Draws straight into the host's buffer, without the rendered_ cache.
            renderer_.render(newest_, newestGain_, newestExposure_, buffer);
        } else if (newest_ > 0) {
            // Partial reads copy from a cached render, which is reused while the frame and words
            // stay the same, so a frame read in pieces stays consistent.
            renderNewestLocked();
            copyOverlap(offset, buffer, length, kFrameDataOffset, rendered_.data(),
                        kFrameReadLength);
        }
        // Only a read starting at or before the frame area takes a frame, so reading a frame's
        // later sectors does not count it again.
        if (offset <= kFrameDataOffset) {
            // A frame read: the frame is now taken.
            lastRead_ = std::max(lastRead_, newest_);
            lastSentSequence_ = newest_;
            lastSentGain_ = newestGain_;
            lastSentExposure_ = newestExposure_;
            ++framesRead_;
            ++faultFrames_;
            // A count of 0 turns unplugging off; once unplugged, every later transfer fails until
            // replug.
            if (faults_.unplugAfterFrames != 0 && faultFrames_ >= faults_.unplugAfterFrames) {
                unplugged_ = true;
            }
        }
    }
}

// The cache is keyed on sequence, gain and exposure together; a change in any of them redraws it.
void SimulatedCamera::renderNewestLocked() {
    if (renderedValid_ && renderedSequence_ == newest_ && renderedGain_ == newestGain_ &&
        renderedExposure_ == newestExposure_) {
        return;
    }
    renderer_.render(newest_, newestGain_, newestExposure_, rendered_.data());
    renderedValid_ = true;
    renderedSequence_ = newest_;
    renderedGain_ = newestGain_;
    renderedExposure_ = newestExposure_;
}

// Command sector layout: byte 0 is the code, bytes 1..2 a big-endian address and byte 3 a value. A
// sensor word write takes two write commands in a row: high byte 0 arms the register held in bytes
// 2..3, then high byte 1 writes bytes 2..3 as the word. Any command in between disarms it.
void SimulatedCamera::executeCommandLocked(const uint8_t* sector, Clock::time_point now) {
    const uint8_t code = sector[0];
    const auto address = static_cast<uint16_t>(sector[1] << 8 | sector[2]);
    const bool wasArmed = sensorWriteArmed_;
    sensorWriteArmed_ = false;
    switch (code) {
        case kStartCommand:
            startSequenceLocked(now);
            break;
        case kWriteCommand:
            // Every write command stores its value byte, the arming ones included.
            byteRegisters_[address] = sector[3];
            if (sector[1] == 0) {
                sensorWriteArmed_ = true;
                armedRegister_ = static_cast<uint16_t>(sector[2] << 8 | sector[3]);
            } else if (sector[1] == 1 && wasArmed) {
                writeSensorWordLocked(armedRegister_,
                                      static_cast<uint16_t>(sector[2] << 8 | sector[3]), now);
            }
            break;
        case kReadCommand:
            // The result appears at kRegisterResultByte of the identification sector on the next
            // read.
            registerResult_ = byteRegisters_[address];
            break;
        default:
            break;  // not a command of this camera
    }
}

// Counts every frame so far as taken, which clears the available flag, and restarts the sensor
// clock so the next frame comes a full period later.
void SimulatedCamera::startSequenceLocked(Clock::time_point now) {
    advanceLocked(now, false);
    lastRead_ = newest_;
    base_ = newest_;
    epoch_ = now;
}

void SimulatedCamera::writeSensorWordLocked(uint16_t sensorRegister, uint16_t value,
                                            Clock::time_point now) {
    advanceLocked(now, false);
    sensorWords_[sensorRegister] = value;
}

uint16_t SimulatedCamera::sensorWord(uint16_t sensorRegister) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return sensorWords_[sensorRegister];
}

uint8_t SimulatedCamera::byteRegister(uint16_t address) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return byteRegisters_[address];
}

// hostRead is false, so under Immediate pacing the frame that a read would create is not counted.
uint64_t SimulatedCamera::framesProduced() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return newestLocked(Clock::now(), false);
}

uint64_t SimulatedCamera::framesRead() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return framesRead_;
}

uint64_t SimulatedCamera::transfers() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return transfers_;
}

bool SimulatedCamera::frameAvailable() const {
    std::lock_guard<std::mutex> lock(mutex_);
    // hostRead is true: under Immediate pacing, after every frame has been taken, this is true
    // unless the camera is silenced.
    return !silentLocked() && newestLocked(Clock::now(), true) > lastRead_;
}

// Rebuilt with scene_.render, the reference definition, rather than stored. A taken frame with
// sequence 0 gives zeros, as the host got.
std::vector<uint8_t> SimulatedCamera::lastFrameSent() const {
    std::lock_guard<std::mutex> lock(mutex_);
    if (framesRead_ == 0) {
        return {};
    }
    std::vector<uint8_t> frame(kFrameReadLength, 0);
    if (lastSentSequence_ > 0) {
        scene_.render(lastSentSequence_, lastSentGain_, lastSentExposure_, frame.data());
    }
    return frame;
}

// Has an effect only under Manual pacing; the new frames take the sensor words current now.
void SimulatedCamera::completeFrames(uint32_t count) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (pacing_ != Pacing::Manual || count == 0) {
        return;
    }
    newest_ += count;
    newestGain_ = sensorWords_[kGlobalGainRegister];
    newestExposure_ = sensorWords_[kExposureRegister];
}

// Advances under the old period first, then restarts the clock, so frames already due keep their
// count and the new period times only later frames.
void SimulatedCamera::setTiming(const Timing& timing) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Clock::time_point now = Clock::now();
    advanceLocked(now, false);
    base_ = newest_;
    epoch_ = now;
    timing_ = timing;
    timing_.framePeriod = usablePeriod(timing_.framePeriod);
}

// Changes the period only, keeping the other timing fields.
void SimulatedCamera::setFramePeriod(std::chrono::nanoseconds period) {
    Timing timing;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        timing = timing_;
    }
    timing.framePeriod = period;
    setTiming(timing);
}

// Fault counters restart, so the new limits count from this call.
void SimulatedCamera::setFaults(const Faults& faults) {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_ = faults;
    faultTransfers_ = 0;
    faultFrames_ = 0;
}

void SimulatedCamera::unplug() {
    std::lock_guard<std::mutex> lock(mutex_);
    unplugged_ = true;
}

void SimulatedCamera::replug() {
    std::lock_guard<std::mutex> lock(mutex_);
    unplugged_ = false;
}

bool SimulatedCamera::unplugged() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return unplugged_;
}

// Attaches on construction; the destructor detaches drive_.
AttachedCamera::AttachedCamera(int drive, SimulatedCamera::Options options)
    : drive_(drive), camera_(attachSimulatedCamera(drive, std::move(options))) {}

AttachedCamera::~AttachedCamera() {
    platform::detachDrive(drive_);
}

std::shared_ptr<SimulatedCamera> attachSimulatedCamera(int drive,
                                                       SimulatedCamera::Options options) {
    // attachDrive shares ownership of the camera with the returned pointer.
    auto camera = std::make_shared<SimulatedCamera>(std::move(options));
    platform::attachDrive(drive, camera);
    return camera;
}

void detachSimulatedCamera(int drive) {
    platform::detachDrive(drive);
}

}  // namespace tavrin::sim
