#include "device/camera_device.h"

#include "device/registry_scan.h"

namespace tavrin::device {

CameraDevice::CameraDevice() = default;

// A model class stops its thread in its own destructor; this is the safety
// net for a base object, so that no thread outlives the object it reads for.
CameraDevice::~CameraDevice() {
    StopReading();
}

void CameraDevice::setModel(ModelId model, int width, int height) {
    model_ = model;
    width_ = width;
    height_ = height;
}

int CameraDevice::ScanRegistry(const char* model) {
    cameraCount_ = model != nullptr ? countCamerasInRegistry(model) : 0;
    deviceNumber_ = 0;
    return 1;
}

int CameraDevice::SetBitDepth(int /*mode*/) {
    return 0;
}

void CameraDevice::SetDeviceTimeout(uint32_t value) {
    if (value >= 1 && value <= kMaxDeviceTimeout) {
        deviceTimeout_ = value;
    }
}

uint32_t CameraDevice::GetDeviceTimeout() {
    return deviceTimeout_;
}

int CameraDevice::GetCameraCount() {
    return cameraCount_;
}

int CameraDevice::IsValidIndex(int n) {
    return n >= 0 && n < cameraCount_ ? 1 : 0;
}

int CameraDevice::GetDeviceNumber() {
    return deviceNumber_;
}

// Refused while a reading thread is attached: the disk it reads must not
// change under it.
int CameraDevice::SelectDevice(int n) {
    std::lock_guard lock(lifecycle_);
    if (!IsValidIndex(n) || readingThreadAttachedLocked()) {
        return 1;
    }
    deviceNumber_ = n;
    return OpenCamera() ? 0 : 1;
}

int CameraDevice::SetGeometry(int, int, int, int, int) {
    return 1;
}

void CameraDevice::GetGeometry(int* x, int* y, int* width, int* height, int* subSample) {
    if (x)
        *x = x_;
    if (y)
        *y = y_;
    if (width)
        *width = width_;
    if (height)
        *height = height_;
    if (subSample)
        *subSample = subSample_;
}

int CameraDevice::SetMirrorH(int) {
    return 1;
}
int CameraDevice::SetMirrorV(int) {
    return 1;
}
int CameraDevice::GetMirrorH() {
    return 0;
}
int CameraDevice::GetMirrorV() {
    return 0;
}
int CameraDevice::SetStreamOption(int) {
    return 0;
}
int CameraDevice::SetClock(int) {
    return 0;
}
int CameraDevice::GetClock(int*) {
    return 0;
}
int CameraDevice::ReadSromId(int, uint8_t*) {
    return 0;
}
int CameraDevice::WriteSromId(int, uint8_t) {
    return 0;
}

uint32_t CameraDevice::GetFrameReadLength() {
    return roundUpToSectors(static_cast<uint32_t>(width_) * static_cast<uint32_t>(height_));
}

uint32_t CameraDevice::GetImageBytes() {
    const uint32_t stride = (static_cast<uint32_t>(width_) + 3u) & ~3u;
    return stride * static_cast<uint32_t>(height_);
}

// Drive 0 is never tried: it is the system disk. A held disk is closed first,
// so a repeated selection never leaks the previous handle. Each drive is
// probed on a handle of its own, and only the camera chosen joins the
// mailbox: nothing else ever sends a command to a disk that is not a camera.
// The camera chosen is kept to this process while it is held; one that
// another program holds is not opened (its position among the cameras still
// counts), since two programs' transactions would corrupt each other.
int CameraDevice::OpenCamera() {
    constexpr int kFirstDrive = 1;
    constexpr int kLastDrive = 4;
    mailbox_.close();
    int match = 0;
    for (int drive = kFirstDrive; drive <= kLastDrive; ++drive) {
        RawDisk disk = RawDisk::open(drive);
        Sector identification{};
        if (disk.readAt(kIdentificationOffset, identification.data(), kSectorSize) &&
            identifiesCamera(identification, model_)) {
            if (match == deviceNumber_) {
                if (!disk.lockForProcess()) {
                    return 0;
                }
                mailbox_.attach(std::move(disk));
                return 1;
            }
            ++match;
        }
    }
    return 0;
}

void CameraDevice::CloseCamera() {
    StopReading();
    mailbox_.close();
}

}  // namespace tavrin::device
