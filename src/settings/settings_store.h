// Reads and writes the camera settings under the current user's key
// "Software\Korvel\Tavrin730QV3Sdk". Every value is a 32-bit integer; a
// value that is missing (or of another type or size) leaves its field as it
// was. Nothing is cached: every operation opens and closes its keys.
#pragma once

#include "settings/settings_groups.h"

namespace tavrin::settings {

class SettingsStore {
  public:
    // Reads "Size" and the seven values of its size entry. When the key is
    // missing, creates it with the defaults of size entry 0 and the format
    // modes first. Returns false (the caller reports "settings missing")
    // when the key, "Size" or the entry could not be read; entry then keeps
    // what it held.
    static bool loadFormatGeometry(SizeEntry& entry);

    // Reads "Color", "SubSample", "WaitTime", "Clock". False when the key
    // cannot be opened.
    static bool loadFormatModes(FormatModes& modes);

    // The gains are read through one running value: a missing colour gain
    // takes the gain read before it. A missing key gives the defaults.
    static bool loadAnalog(AnalogGroup& group);
    // A missing key gives the defaults and false, which is not an error.
    static bool loadFilter(FilterGroup& group);
    static bool loadGray(GrayGroup& group);

    // Create the key and group on the way; false (silently) when that fails.
    static bool saveAnalog(const AnalogGroup& group);
    static bool saveFilter(const FilterGroup& group);
    static bool saveGray(const GrayGroup& group);
    // The three groups a session saves when it is released, as one
    // replacement of the settings file: a process killed at any moment
    // leaves every group as it was before or every group as saved here.
    static bool saveImageGroups(const AnalogGroup& analog, const FilterGroup& filter,
                                const GrayGroup& gray);

    // The whole size table ("Size_00" up to the first missing entry, at most
    // 100) and the format values, for the camera format dialog.
    static bool loadFormatTable(FormatTable& table);
    static bool saveFormatTable(const FormatTable& table);
};

}  // namespace tavrin::settings
