// The camera parameters that a camera session keeps: the image filter
// settings, the gray-mode settings, the working words of the automatic
// controls and the analog settings. All are 0 until the settings are loaded.
//
// Every field is one 32-bit word written whole. The capture thread reads them
// while the application thread writes them, so each is an atomic.
#pragma once

#include <atomic>
#include <cstdint>

namespace tavrin::settings {

struct CameraParameters {
    using Word = std::atomic<int32_t>;

    CameraParameters() = default;
    CameraParameters(const CameraParameters&) = delete;
    CameraParameters& operator=(const CameraParameters&) = delete;

    // Filter group.
    Word brightness{0};      // -255..255
    Word contrast{0};        // -127..127
    Word hue{0};             // -360..360
    Word saturation{0};      // -255..255
    Word sharpness{0};       // 0..30
    Word bayerGainRed{0};    // percent, 0..800
    Word bayerGainGreen{0};  // percent, 0..800
    Word bayerGainBlue{0};   // percent, 0..800
    Word gamma{0};           // 0..200
    Word bayerMode{0};       // 0..3: bit 0 row phase, bit 1 column phase

    // Gray group.
    Word grayMode{0};   // 0..2
    Word grayGainR{0};  // 1/128 units, 0..255
    Word grayGainG1{0};
    Word grayGainG2{0};
    Word grayGainB{0};
    Word grayOffsetR{0};  // -255..255
    Word grayOffsetG1{0};
    Word grayOffsetG2{0};
    Word grayOffsetB{0};

    // Working words of the automatic controls; not stored in the settings and
    // cleared when no filter settings are stored.
    Word bayerGainAuto{0};      // automatic white balance on every frame (0 or 1)
    Word whiteBalanceOnce1{0};  // with whiteBalanceOnce2: one balance, then off
    Word whiteBalanceOnce2{0};
    Word grayAutoCount{0};  // automatic gray gain: 0 off, 1 once, -1 all frames
    void clearAutomaticControlWords();

    // Analog group.
    Word globalGain{0};   // 0..1023, also sent to the sensor
    Word colorGainG1{0};  // not supported by this camera; follow the global gain
    Word colorGainR{0};
    Word colorGainB{0};
    Word colorGainG2{0};
    Word exposure{0};  // 2..524, also sent to the sensor; larger is shorter
    Word mirrorV{0};   // 0 or 1
    Word mirrorH{0};   // 0 or 1
    Word autoIris{0};  // 0 off, 1 drives the exposure, 2 drives the gain

    // Last result of the real exposure time, in microseconds.
    Word realExposureTime{0};
};

}  // namespace tavrin::settings
