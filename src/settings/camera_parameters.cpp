#include "settings/camera_parameters.h"

#include <initializer_list>

namespace tavrin::settings {

namespace {

constexpr int32_t kUnityPercent = 100;
constexpr int32_t kUnityGamma = 100;
constexpr int32_t kDefaultBayerMode = 1;
constexpr int32_t kUnityGrayGain = 128;
constexpr int32_t kDefaultGlobalGain = 100;
constexpr int32_t kDefaultExposure = 3;

}  // namespace

void CameraParameters::applyFilterDefaults() {
    brightness = 0;
    contrast = 0;
    hue = 0;
    saturation = 0;
    sharpness = 0;
    bayerGainRed = kUnityPercent;
    bayerGainGreen = kUnityPercent;
    bayerGainBlue = kUnityPercent;
    gamma = kUnityGamma;
    bayerMode = kDefaultBayerMode;
    clearAutomaticControlWords();
}

void CameraParameters::applyGrayDefaults() {
    grayMode = 0;
    for (Word* gain : {&grayGainR, &grayGainG1, &grayGainG2, &grayGainB}) {
        *gain = kUnityGrayGain;
    }
    for (Word* offset : {&grayOffsetR, &grayOffsetG1, &grayOffsetG2, &grayOffsetB}) {
        *offset = 0;
    }
}

void CameraParameters::applyAnalogDefaults() {
    globalGain = kDefaultGlobalGain;
    for (Word* gain : {&colorGainG1, &colorGainR, &colorGainB, &colorGainG2}) {
        *gain = 0;
    }
    exposure = kDefaultExposure;
    mirrorV = 0;
    mirrorH = 0;
    autoIris = 0;
}

void CameraParameters::clearAutomaticControlWords() {
    bayerGainAuto = 0;
    whiteBalanceOnce1 = 0;
    whiteBalanceOnce2 = 0;
    grayAutoCount = 0;
}

}  // namespace tavrin::settings
