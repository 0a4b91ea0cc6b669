/*
 * Zeroes the four automatic-control words; stored settings and analog words stay unchanged.
 */
#include "settings/camera_parameters.h"

namespace tavrin::settings {

void CameraParameters::clearAutomaticControlWords() {
    bayerGainAuto = 0;
    whiteBalanceOnce1 = 0;
    whiteBalanceOnce2 = 0;
    grayAutoCount = 0;
}

}  // namespace tavrin::settings
