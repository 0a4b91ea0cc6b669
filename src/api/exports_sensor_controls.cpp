// Exports of the camera controls that have exports of their own: mirroring,
// the automatic iris mode, the SROM id, raw register access and the real
// exposure time. Several of them report by posting the error notification
// without queueing the code.
#include "TavrinSdk.h"
#include "api/call_frame.h"
#include "device/sensor_controls.h"

using tavrin::api::withSession;
using tavrin::session::CameraSession;
namespace device = tavrin::device;

namespace {

constexpr int32_t kNotReady = 1;
constexpr int32_t kDeviceCommandFailed = 6;
constexpr int32_t kInvalidArgument = 9;

void setFlag(int32_t* success, int32_t flag) {
    if (success != nullptr) {
        *success = flag;
    }
}

int32_t postFailure(CameraSession& session, int32_t code, int32_t* success = nullptr) {
    setFlag(success, 0);
    session.postError(code);
    return 0;
}

}  // namespace

int32_t Tavrin_SetMirrorV(TavrinCamera camera, int32_t flag) {
    return withSession(camera, 0, [flag](CameraSession& session) {
        if (session.device() == nullptr) {
            return postFailure(session, kNotReady);
        }
        device::setMirrorV(session.parameters(), flag);
        return 1;
    });
}

int32_t Tavrin_GetMirrorV(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) {
        if (session.device() == nullptr) {
            return postFailure(session, kNotReady);
        }
        return session.parameters().mirrorV.load();
    });
}

int32_t Tavrin_SetMirrorH(TavrinCamera camera, int32_t flag) {
    return withSession(camera, 0, [flag](CameraSession& session) {
        if (session.device() == nullptr) {
            session.push(kNotReady);
            return 0;
        }
        device::setMirrorH(session.parameters(), flag);
        return 1;
    });
}

int32_t Tavrin_GetMirrorH(TavrinCamera camera) {
    return withSession(camera, 0, [](CameraSession& session) {
        if (session.device() == nullptr) {
            session.push(kNotReady);
            return 0;
        }
        return session.parameters().mirrorH.load();
    });
}

int32_t Tavrin_SetAutoIris(TavrinCamera camera, int32_t mode) {
    return withSession(camera, 0, [mode](CameraSession& session) {
        if (!device::setAutoIris(session.parameters(), mode)) {
            return postFailure(session, kInvalidArgument);
        }
        return 1;
    });
}

int32_t Tavrin_GetAutoIris(TavrinCamera camera, int32_t* success) {
    return withSession(camera, 0, [success](CameraSession& session) {
        setFlag(success, 1);
        return session.parameters().autoIris.load();
    });
}

int32_t Tavrin_WriteSromID(TavrinCamera camera, int32_t address, int32_t value) {
    return withSession(camera, 0, [address, value](CameraSession& session) {
        device::CameraDevice730QV* device = session.device();
        if (device == nullptr || !device->WriteSromId(address, static_cast<uint8_t>(value))) {
            return postFailure(session, kNotReady);
        }
        return 1;
    });
}

int32_t Tavrin_ReadSromID(TavrinCamera camera, int32_t address, int32_t* success) {
    return withSession(camera, 0, [address, success](CameraSession& session) {
        device::CameraDevice730QV* device = session.device();
        uint8_t value = 0;
        if (device == nullptr || !device->ReadSromId(address, &value)) {
            return postFailure(session, kNotReady, success);
        }
        setFlag(success, 1);
        return static_cast<int32_t>(value);
    });
}

int32_t Tavrin_WriteRegister(TavrinCamera camera, int32_t sensorRegister, int32_t value) {
    return withSession(camera, 0, [sensorRegister, value](CameraSession& session) {
        device::CameraDevice730QV* device = session.device();
        if (device == nullptr) {
            return postFailure(session, kNotReady);
        }
        if (!device::writeSensorRegister(*device, sensorRegister, value)) {
            return postFailure(session, kDeviceCommandFailed);
        }
        return 1;
    });
}

int32_t Tavrin_ReadRegister(TavrinCamera camera, int32_t address, int32_t* success) {
    return withSession(camera, 0, [address, success](CameraSession& session) {
        device::CameraDevice730QV* device = session.device();
        uint16_t value = 0;
        if (device == nullptr || !device::readSensorRegister(*device, address, value)) {
            return postFailure(session, kNotReady, success);
        }
        setFlag(success, 1);
        return static_cast<int32_t>(value);
    });
}

int32_t Tavrin_GetRealExposureTime(TavrinCamera camera, int32_t* success) {
    return withSession(camera, 0, [success](CameraSession& session) {
        const int32_t microseconds = device::updateRealExposureTime(session.parameters());
        setFlag(success, 1);
        return microseconds;
    });
}
