// The camera's settings as element properties. Each property is one setting
// of the SDK with the SDK's range; while the element has the camera open
// (from its start to its stop) it is read and written through the SDK, as
// an application would, also while playing. A value set before the camera
// is open waits and is applied when it opens; the SDK keeps the settings
// in the user's settings when the camera is closed.
#pragma once

#include <glib-object.h>

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

#include "TavrinSdk.h"

namespace tavrin::gstreamer {

struct CameraSetting {
    enum class Type { Int, Boolean, Enum };
    enum class Access {
        FilterValue,  // Tavrin_SetFilterValue and Tavrin_GetFilterValue with filterId
        MirrorV,
        MirrorH,
        AutoIris,
        RealExposure,  // Tavrin_GetRealExposureTime, read-only
    };

    const char* name;
    const char* nick;
    const char* blurb;
    Type type;
    Access access;
    int32_t filterId;
    int32_t minimum;
    int32_t maximum;
    int32_t defaultValue;
    GType (*enumType)();
    // The Bayer mode, the mirrors and the gray mode decide the 8-bit caps.
    bool changesCaps;

    bool writable() const { return access != Access::RealExposure; }
};

// Every setting, in the order a camera that opens takes waiting values: the
// mirrors before the Bayer mode, since each mirror call turns the Bayer mode.
std::span<const CameraSetting> cameraSettings();

// Installs the settings as properties firstId, firstId + 1, ... in order.
void installCameraSettings(GObjectClass* elementClass, guint firstId);

// The setting of a property id, or nullptr.
const CameraSetting* settingForProperty(guint propertyId, guint firstId);

// Through the SDK; false (and the SDK's codes queued) when it refuses. A
// mirror that already has the value is left alone, since every mirror call
// also turns the Bayer mode.
bool writeSetting(TavrinCamera camera, const CameraSetting& setting, int32_t value);
std::optional<int32_t> readSetting(TavrinCamera camera, const CameraSetting& setting);

int32_t settingFromValue(const CameraSetting& setting, const GValue* value);
void settingToValue(const CameraSetting& setting, int32_t settingValue, GValue* value);

// Values set while the camera is closed, applied when it opens.
class WaitingSettings {
  public:
    WaitingSettings();
    void set(const CameraSetting& setting, int32_t value);
    std::optional<int32_t> get(const CameraSetting& setting) const;
    // Applies every waiting value in the order of cameraSettings() and
    // forgets them; returns the settings that the SDK refused.
    std::vector<const CameraSetting*> apply(TavrinCamera camera);

  private:
    std::vector<std::optional<int32_t>> values_;
};

}  // namespace tavrin::gstreamer
