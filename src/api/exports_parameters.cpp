// Exports of the camera parameters selected by a filter-value id, and the
// named pair of exports of every id.
#include "TavrinSdk.h"
#include "api/call_frame.h"

using tavrin::api::queueFailure;
using tavrin::api::setSuccessFlag;
using tavrin::api::withSession;
using tavrin::session::CameraSession;

// Sets the parameter that the filter-value id selects; every named setter below comes through
// here. A missing device is reported before the id or value is looked at, so without a device an
// unknown id still yields the not-ready code. Either failure queues its code and returns 0.
int32_t Tavrin_SetFilterValue(TavrinCamera camera, int32_t id, int32_t value) {
    return withSession(camera, 0, [id, value](CameraSession& session) {
        if (!session.hasDevice()) {
            return queueFailure(session, TAVRIN_ERR_NOT_READY);
        }
        // Any refusal by the session, whether of the id or of the value, becomes the same
        // invalid-argument code; the caller cannot tell which from the result.
        if (!session.setFilterValue(id, value)) {
            return queueFailure(session, TAVRIN_ERR_INVALID_ARGUMENT);
        }
        return 1;
    });
}

// Returns the parameter's value itself, so a stored 0 and a failure both return 0; the optional
// success flag tells them apart with 1 or 0. For an unknown handle withSession returns 0 before
// this runs, so the flag stays as the caller left it and nothing is queued.
int32_t Tavrin_GetFilterValue(TavrinCamera camera, int32_t id, int32_t* success) {
    return withSession(camera, 0, [id, success](CameraSession& session) {
        int32_t value = 0;
        // The short-circuit keeps getFilterValue from being called without a device; the code is
        // then chosen by asking hasDevice again: no device queues not-ready, and a device that
        // refused the id queues invalid-argument.
        if (!session.hasDevice() || !session.getFilterValue(id, value)) {
            // The flag is cleared before the code is queued, so a caller who checks it sees 0 on
            // every failure that reaches here.
            setSuccessFlag(success, 0);
            return queueFailure(
                session, session.hasDevice() ? TAVRIN_ERR_INVALID_ARGUMENT : TAVRIN_ERR_NOT_READY);
        }
        setSuccessFlag(success, 1);
        // On success the flag is set to 1 and the value is returned; nothing is queued.
        return value;
    });
}

// clang-format off
int32_t Tavrin_SetBrightness(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 1, value); }
// Each named parameter is a setter and getter pair that forwards a fixed id to the two exports
// above, with ids from 1 for brightness to 27 for the blue gray offset; renumbering one changes
// which parameter both exports of the pair reach.
int32_t Tavrin_GetBrightness(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 1, success); }
int32_t Tavrin_SetContrast(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 2, value); }
int32_t Tavrin_GetContrast(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 2, success); }
int32_t Tavrin_SetHue(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 3, value); }
int32_t Tavrin_GetHue(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 3, success); }
int32_t Tavrin_SetSaturation(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 4, value); }
int32_t Tavrin_GetSaturation(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 4, success); }
int32_t Tavrin_SetSharpness(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 5, value); }
int32_t Tavrin_GetSharpness(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 5, success); }
// Ids 6 to 10 are the Bayer gains and their automatic mode; like every pair, their checks and
// error codes are those of the shared exports.
int32_t Tavrin_SetBayerGainRGB(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 6, value); }
int32_t Tavrin_GetBayerGainRGB(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 6, success); }
int32_t Tavrin_SetBayerGainRed(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 7, value); }
int32_t Tavrin_GetBayerGainRed(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 7, success); }
int32_t Tavrin_SetBayerGainGreen(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 8, value); }
int32_t Tavrin_GetBayerGainGreen(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 8, success); }
int32_t Tavrin_SetBayerGainBlue(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 9, value); }
int32_t Tavrin_GetBayerGainBlue(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 9, success); }
int32_t Tavrin_SetBayerGainAuto(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 10, value); }
int32_t Tavrin_GetBayerGainAuto(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 10, success); }
int32_t Tavrin_SetGamma(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 11, value); }
int32_t Tavrin_GetGamma(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 11, success); }
int32_t Tavrin_SetBayerMode(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 12, value); }
int32_t Tavrin_GetBayerMode(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 12, success); }
// Global gain is id 13 and exposure time id 18; the session decides which values each accepts, and
// a refused value returns 0 with invalid-argument queued.
int32_t Tavrin_SetGlobalGain(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 13, value); }
int32_t Tavrin_GetGlobalGain(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 13, success); }
int32_t Tavrin_SetColorGainRed(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 14, value); }
int32_t Tavrin_GetColorGainRed(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 14, success); }
int32_t Tavrin_SetColorGainGreen1(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 15, value); }
int32_t Tavrin_GetColorGainGreen1(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 15, success); }
int32_t Tavrin_SetColorGainGreen2(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 16, value); }
int32_t Tavrin_GetColorGainGreen2(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 16, success); }
int32_t Tavrin_SetColorGainBlue(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 17, value); }
int32_t Tavrin_GetColorGainBlue(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 17, success); }
int32_t Tavrin_SetExposureTime(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 18, value); }
int32_t Tavrin_GetExposureTime(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 18, success); }
// Ids 19 to 23 select gray mode and then its four gains, one for each channel in the order R, G1,
// G2, B.
int32_t Tavrin_SetGrayMode(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 19, value); }
int32_t Tavrin_GetGrayMode(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 19, success); }
int32_t Tavrin_SetGrayGainR(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 20, value); }
int32_t Tavrin_GetGrayGainR(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 20, success); }
int32_t Tavrin_SetGrayGainG1(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 21, value); }
int32_t Tavrin_GetGrayGainG1(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 21, success); }
int32_t Tavrin_SetGrayGainG2(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 22, value); }
int32_t Tavrin_GetGrayGainG2(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 22, success); }
int32_t Tavrin_SetGrayGainB(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 23, value); }
int32_t Tavrin_GetGrayGainB(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 23, success); }
// The four gray offsets take ids 24 to 27, in the same channel order as the gray gains.
int32_t Tavrin_SetGrayOffsetR(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 24, value); }
int32_t Tavrin_GetGrayOffsetR(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 24, success); }
int32_t Tavrin_SetGrayOffsetG1(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 25, value); }
int32_t Tavrin_GetGrayOffsetG1(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 25, success); }
int32_t Tavrin_SetGrayOffsetG2(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 26, value); }
int32_t Tavrin_GetGrayOffsetG2(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 26, success); }
int32_t Tavrin_SetGrayOffsetB(TavrinCamera camera, int32_t value) { return Tavrin_SetFilterValue(camera, 27, value); }
// Id 27 is the last named one; a higher id reaches the session only when Tavrin_SetFilterValue or
// Tavrin_GetFilterValue is called directly.
int32_t Tavrin_GetGrayOffsetB(TavrinCamera camera, int32_t* success) { return Tavrin_GetFilterValue(camera, 27, success); }
// clang-format on
