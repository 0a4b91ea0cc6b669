// The device object of the camera model 730QV: model identification 0x50
// 0x06, a 656 x 494 sensor whose frame data comes as 672-byte lines (656
// samples and 16 unused bytes), a start command, and the two sensor registers
// that the library drives: the global gain (register 4) and the exposure
// (register 0x9A).
#pragma once

#include <atomic>
#include <cstdint>

#include "device/camera_device.h"
#include "settings/parameter_ranges.h"

namespace tavrin::device {

class CameraDevice730QV : public CameraDevice {
  public:
    static constexpr int kSensorWidth = 656;
    static constexpr int kSensorHeight = 494;
    static constexpr uint32_t kLinePitch = 672;
    static constexpr ModelId kModelId{0x50, 0x06};
    static constexpr const char* kModelString = "730";

    static constexpr uint16_t kGlobalGainRegister = 4;
    static constexpr uint16_t kExposureRegister = 0x9A;
    static constexpr auto kMaxGlobalGain = static_cast<uint16_t>(settings::kGlobalGainRange.max);
    static constexpr auto kMinExposure = static_cast<uint32_t>(settings::kExposureRange.min);
    static constexpr auto kMaxExposure = static_cast<uint32_t>(settings::kExposureRange.max);
    static constexpr uint32_t kStartSettleMs = 8;
    static constexpr uint32_t kRenewDelayMs = 100;

    // Pauses of every device object of the process after the start command
    // and before each renewed gain and exposure write. The sensor needs the
    // defaults; tests against a simulated camera may shorten them.
    static void setSensorSettleDelays(uint32_t startSettleMs, uint32_t renewDelayMs);

    // Counts the cameras in the disk list and, when there is one, opens the
    // first (the result of that probe is not checked: a camera that is
    // counted but not found leaves the disk closed).
    CameraDevice730QV();
    ~CameraDevice730QV() override;

    int FetchSingleShot(uint8_t* destination, int unused1, int unused2, int unused3) override;
    // Sends the start command (when a disk is open), starts the thread, then
    // renews the global gain and the exposure on the sensor. Non-zero when
    // the start command could not be written or the thread not created.
    int StartContinuous() override;
    int FetchLatest(uint8_t* destination, int unused1, int unused2, int unused3) override;
    uint32_t GetFrameReadLength() override;

    // Writes a 16-bit sensor register: two command sectors, number then value.
    int WriteSensorWord(uint16_t sensorRegister, uint16_t value);

    // Sends value (taken as 16 bits, at most 1023) to the gain register with
    // the reading thread paused. 0 when the pause was not acknowledged or the
    // write failed; the value is stored as the global gain word either way
    // once the pause succeeded.
    int SetGlobalGain(int32_t value);
    uint16_t GetGlobalGain() const;
    // Sends value (clamped to 2..524) to the exposure register, as above.
    int SetExposure(int32_t value);
    int GetExposure(uint16_t* value) const;

  private:
    std::atomic<uint16_t> globalGain_{0};
    std::atomic<uint16_t> exposure_{0};
};

}  // namespace tavrin::device
