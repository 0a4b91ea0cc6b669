/*
 * Sets the four automatic-control words (Bayer gain auto, both white-balance-once words and the
 * gray auto count) back to 0.
 */
#include "device/camera_parameters.h"

namespace tavrin::device {

void CameraParameters::clearAutomaticControlWords() {
    bayerGainAuto = 0;
    whiteBalanceOnce1 = 0;
    whiteBalanceOnce2 = 0;
    grayAutoCount = 0;
}

}  // namespace tavrin::device
