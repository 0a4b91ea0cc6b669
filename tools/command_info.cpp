// tavrin info: the camera information record and the current parameters.
#include <cstdio>

#include "camera_connection.h"
#include "cli_command.h"

namespace tavrin::cli {

namespace {

// Pairs an SDK filter-value id with the label printed beside its value.
struct Parameter {
    int id;
    const char* name;
};

// The filter-value ids this camera supports (14 to 17 are not).
constexpr Parameter kParameters[] = {
    {TAVRIN_BRIGHTNESS, "Brightness"},
    {TAVRIN_CONTRAST, "Contrast"},
    {TAVRIN_HUE, "Hue"},
    {TAVRIN_SATURATION, "Saturation"},
    {TAVRIN_SHARPNESS, "Sharpness"},
    {TAVRIN_BAYER_GAIN_RED, "BayerGainRed"},
    {TAVRIN_BAYER_GAIN_GREEN, "BayerGainGreen"},
    {TAVRIN_BAYER_GAIN_BLUE, "BayerGainBlue"},
    {TAVRIN_BAYER_GAIN_AUTO, "BayerGainAuto"},
    {TAVRIN_GAMMA, "Gamma"},
    {TAVRIN_BAYER_MODE, "BayerMode"},
    {TAVRIN_GLOBAL_GAIN, "GlobalGain"},
    {TAVRIN_EXPOSURE_TIME, "ExposureTime"},
    {TAVRIN_GRAY_MODE, "GrayMode"},
    {TAVRIN_GRAY_GAIN_R, "GrayGainR"},
    {TAVRIN_GRAY_GAIN_G1, "GrayGainG1"},
    {TAVRIN_GRAY_GAIN_G2, "GrayGainG2"},
    {TAVRIN_GRAY_GAIN_B, "GrayGainB"},
    {TAVRIN_GRAY_OFFSET_R, "GrayOffsetR"},
    {TAVRIN_GRAY_OFFSET_G1, "GrayOffsetG1"},
    {TAVRIN_GRAY_OFFSET_G2, "GrayOffsetG2"},
    {TAVRIN_GRAY_OFFSET_B, "GrayOffsetB"},
};

// Prints the device name and the ranges from the information record. It returns false, after
// reporting the SDK's last error code, when the record cannot be read.
bool printCameraInfo(TavrinCamera camera, int index) {
    // Starts empty, so the name printed later is a valid string even if the lookup writes nothing.
    char name[TAVRIN_NAME_CHARS] = "";
    Tavrin_GetDeviceName(camera, index, name, TAVRIN_NAME_CHARS);
    TavrinCameraInfo info{};
    // The record's own size is filled in before Tavrin_GetCameraInfo fills the rest.
    info.RecordSize = sizeof(info);
    if (!Tavrin_GetCameraInfo(camera, &info)) {
        std::fprintf(stderr, "The camera information cannot be read (error %d).\n",
                     Tavrin_GetLastError(camera));
        return false;
    }
    std::printf("Camera %s\n", name);
    std::printf("  %-20s %d x %d\n", "Image", info.ImageWidth, info.ImageHeight);
    std::printf("  %-20s %d .. %d\n", "Global gain", info.GlobalGainMin, info.GlobalGainMax);
    std::printf("  %-20s %d .. %d\n", "Colour gain", info.ColorGainMin, info.ColorGainMax);
    std::printf("  %-20s %d .. %d\n", "Exposure", info.ExposureMin, info.ExposureMax);
    return true;
}

// Queries each id in kParameters in table order. The per-call success flag decides between the
// value and "(unavailable)", so one unsupported id does not end the list.
void printParameters(TavrinCamera camera) {
    std::printf("Parameters\n");
    for (const Parameter& parameter : kParameters) {
        int32_t success = 0;
        const int32_t value = Tavrin_GetFilterValue(camera, parameter.id, &success);
        if (success) {
            std::printf("  %-20s %d\n", parameter.name, value);
        } else {
            std::printf("  %-20s (unavailable)\n", parameter.name);
        }
    }
    int32_t success = 0;
    std::printf("  %-20s %d\n", "MirrorV", Tavrin_GetMirrorV(camera));
    std::printf("  %-20s %d\n", "MirrorH", Tavrin_GetMirrorH(camera));
    std::printf("  %-20s %d\n", "AutoIris", Tavrin_GetAutoIris(camera, &success));
    std::printf("  %-20s %d us\n", "Real exposure time",
                Tavrin_GetRealExposureTime(camera, &success));
}

}  // namespace

// A connection that is not ready returns failureStatus: 3 when no session opened, 1 when no camera
// answered or the selection failed. Parameters are printed only after the information record was
// read, and a failed read returns kExitFailed.
int runInfo(const Invocation& invocation) {
    CameraConnection connection(invocation);
    if (!connection.ready()) {
        return connection.failureStatus();
    }
    // The device index doubles as the name index, so the default 0 prints the first listed name.
    if (!printCameraInfo(connection.handle(), invocation.cameraIndex)) {
        return kExitFailed;
    }
    printParameters(connection.handle());
    return kExitOk;
}

}  // namespace tavrin::cli
