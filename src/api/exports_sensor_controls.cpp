// Exports of the camera controls that have exports of their own: mirroring,
// the automatic iris mode, the SROM id, raw register access and the real
// exposure time. Several of them report by posting the error notification
// without queueing the code.
#include "TavrinSdk.h"
#include "api/call_frame.h"

using tavrin::api::postFailure;
using tavrin::api::queueFailure;
using tavrin::api::setSuccessFlag;
using tavrin::api::withSession;
using tavrin::session::CameraSession;

// Returns 1 whenever a device is present, without checking what setMirrorV does; with no device,
// the not-ready code is posted, not queued.
int32_t Tavrin_SetMirrorV(TavrinCamera camera, int32_t flag) {
    return withSession(camera, 0, [flag](CameraSession& session) {
        if (!session.hasDevice()) {
            return postFailure(session, TAVRIN_ERR_NOT_READY);
        }
        session.setMirrorV(flag);
        return 1;
    });
}

int32_t Tavrin_GetMirrorV(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) {
        if (!session.hasDevice()) {
            return postFailure(session, TAVRIN_ERR_NOT_READY);
        }
        return session.mirrorV();
    });
}

int32_t Tavrin_SetMirrorH(TavrinCamera camera, int32_t flag) {
    return withSession(camera, 0, [flag](CameraSession& session) {
        if (!session.hasDevice()) {
            // Unlike the vertical pair, the horizontal mirror exports queue the not-ready code
            // instead of posting it.
            return queueFailure(session, TAVRIN_ERR_NOT_READY);
        }
        session.setMirrorH(flag);
        return 1;
    });
}

int32_t Tavrin_GetMirrorH(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) {
        if (!session.hasDevice()) {
            return queueFailure(session, TAVRIN_ERR_NOT_READY);
        }
        return session.mirrorH();
    });
}

int32_t Tavrin_SetAutoIris(TavrinCamera camera, int32_t mode) {
    return withSession(camera, 0, [mode](CameraSession& session) {
        // No device check here: setAutoIris alone decides, and any refusal is reported as an
        // invalid argument, whatever its cause.
        return session.setAutoIris(mode) ? 1 : postFailure(session, TAVRIN_ERR_INVALID_ARGUMENT);
    });
}

int32_t Tavrin_GetAutoIris(TavrinCamera camera, int32_t* success) {
    return withSession(camera, 0, [success](CameraSession& session) {
        // The flag is set to 1 unconditionally, since this getter has no failure path of its own.
        setSuccessFlag(success, 1);
        return session.autoIris();
    });
}

int32_t Tavrin_WriteSromID(TavrinCamera camera, int32_t address, int32_t value) {
    return withSession(camera, 0, [address, value](CameraSession& session) {
        // Every failed SROM write is reported as not ready; no other code is used here.
        return session.writeSromId(address, value) ? 1 : postFailure(session, TAVRIN_ERR_NOT_READY);
    });
}

int32_t Tavrin_ReadSromID(TavrinCamera camera, int32_t address, int32_t* success) {
    return withSession(camera, 0, [address, success](CameraSession& session) {
        uint8_t value = 0;
        if (!session.readSromId(address, value)) {
            // The byte read widens to 0..255, so a result of 0 alone cannot tell a zero byte from
            // a failure; the success flag, cleared before the failure is posted, tells the caller
            // which it was.
            setSuccessFlag(success, 0);
            return postFailure(session, TAVRIN_ERR_NOT_READY);
        }
        setSuccessFlag(success, 1);
        return static_cast<int32_t>(value);
    });
}

int32_t Tavrin_WriteRegister(TavrinCamera camera, int32_t sensorRegister, int32_t value) {
    return withSession(camera, 0, [sensorRegister, value](CameraSession& session) {
        if (!session.hasDevice()) {
            return postFailure(session, TAVRIN_ERR_NOT_READY);
        }
        // Two codes separate the cases: not ready when no device exists, device command when the
        // write itself fails.
        if (!session.writeSensorRegister(sensorRegister, value)) {
            return postFailure(session, TAVRIN_ERR_DEVICE_COMMAND);
        }
        return 1;
    });
}

int32_t Tavrin_ReadRegister(TavrinCamera camera, int32_t address, int32_t* success) {
    return withSession(camera, 0, [address, success](CameraSession& session) {
        uint16_t value = 0;
        // No separate device check: any failed read, an absent device included, is posted as not
        // ready; a good read yields 0..65535.
        if (!session.readSensorRegister(address, value)) {
            setSuccessFlag(success, 0);
            return postFailure(session, TAVRIN_ERR_NOT_READY);
        }
        setSuccessFlag(success, 1);
        return static_cast<int32_t>(value);
    });
}

int32_t Tavrin_GetRealExposureTime(TavrinCamera camera, int32_t* success) {
    return withSession(camera, 0, [success](CameraSession& session) {
        // Each call makes the session update the real exposure time and returns that updated
        // value; no path sets the flag to 0.
        const int32_t microseconds = session.updateRealExposureTime();
        setSuccessFlag(success, 1);
        return microseconds;
    });
}
