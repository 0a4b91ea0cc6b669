#include "device/camera_device_730qv.h"

#include <algorithm>
#include <atomic>
#include <cstring>

#include "platform/core/thread.h"

namespace tavrin::device {

namespace {

// The sensor needs these pauses after the start command and before each
// renewed register write; a simulated camera in a test needs none.
std::atomic<uint32_t> startSettleMs{CameraDevice730QV::kStartSettleMs};
std::atomic<uint32_t> renewDelayMs{CameraDevice730QV::kRenewDelayMs};

// Slot lines of kLinePitch bytes; the first width bytes of each go to
// destination at a pitch of width rounded up to 4.
void copyRows(const uint8_t* slot, uint8_t* destination, int width, int height) {
    const size_t rowBytes = static_cast<size_t>(width);
    const size_t stride = (rowBytes + 3u) & ~size_t{3};
    for (int line = 0; line < height; ++line) {
        std::memcpy(destination + line * stride, slot + line * CameraDevice730QV::kLinePitch,
                    rowBytes);
    }
}

}  // namespace

void CameraDevice730QV::setSensorSettleDelays(uint32_t startSettle, uint32_t renewDelay) {
    startSettleMs = startSettle;
    renewDelayMs = renewDelay;
}

CameraDevice730QV::CameraDevice730QV() {
    setModel(kModelId, kSensorWidth, kSensorHeight);
    ScanRegistry(kModelString);
    if (IsValidIndex(0)) {
        SelectDevice(0);
    }
}

CameraDevice730QV::~CameraDevice730QV() {
    CloseCamera();
}

int CameraDevice730QV::FetchSingleShot(uint8_t* destination, int, int, int) {
    return fetchSingleShotWith(destination, copyRows);
}

int CameraDevice730QV::FetchLatest(uint8_t* destination, int, int, int) {
    return fetchLatestWith(destination, copyRows);
}

int CameraDevice730QV::StartContinuous() {
    if (isOpen()) {
        if (!mailbox().sendCommand(startCommand())) {
            return 1;
        }
        platform::sleepMs(startSettleMs.load());
    }
    const int started = CameraDevice::StartContinuous();
    if (started != 0) {
        return started;
    }
    platform::sleepMs(renewDelayMs.load());
    SetGlobalGain(globalGain_);
    platform::sleepMs(renewDelayMs.load());
    SetExposure(exposure_);
    return 0;
}

// Sub-sampling codes 1 to 3 would halve the pitch and the line count once,
// twice or three times; this model always reads full frames (code 0).
uint32_t CameraDevice730QV::GetFrameReadLength() {
    const int code = std::clamp(subSample(), 0, 3);
    const uint32_t pitch = kLinePitch >> code;
    const uint32_t lines = static_cast<uint32_t>(height()) >> code;
    return roundUpToSectors(pitch * lines);
}

int CameraDevice730QV::WriteSensorWord(uint16_t sensorRegister, uint16_t value) {
    return mailbox().sendCommandPair(sensorWordPhase(0, sensorRegister), sensorWordPhase(1, value))
               ? 1
               : 0;
}

int CameraDevice730QV::SetGlobalGain(int32_t value) {
    const int paused = PauseReading();
    if (paused == -1) {
        return 0;
    }
    const uint16_t gain = std::min(static_cast<uint16_t>(value), kMaxGlobalGain);
    globalGain_ = gain;
    const int written = WriteSensorWord(kGlobalGainRegister, gain);
    ResumeReading(paused);
    return written;
}

uint16_t CameraDevice730QV::GetGlobalGain() const {
    return globalGain_;
}

int CameraDevice730QV::SetExposure(int32_t value) {
    const int paused = PauseReading();
    if (paused == -1) {
        return 0;
    }
    const uint32_t clamped = std::clamp(static_cast<uint32_t>(value), kMinExposure, kMaxExposure);
    const uint16_t exposure = static_cast<uint16_t>(clamped & 0xFFF);
    exposure_ = exposure;
    const int written = WriteSensorWord(kExposureRegister, exposure);
    ResumeReading(paused);
    return written;
}

int CameraDevice730QV::GetExposure(uint16_t* value) const {
    if (value != nullptr) {
        *value = exposure_;
    }
    return 1;
}

}  // namespace tavrin::device
