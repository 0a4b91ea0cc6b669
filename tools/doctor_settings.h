// The settings checks of `tavrin doctor`: where the SDK keeps this user's
// settings, whether it can read, write and parse them, and the corrupt
// copies it has kept aside.
#pragma once

#include <string>

#include "doctor_report.h"

namespace tavrin::cli {

// The file the SDK uses: TAVRIN_REGISTRY, else $XDG_CONFIG_HOME/tavrin/user.reg,
// else ~/.config/tavrin/user.reg.
std::string settingsFilePath();

// True when text has the form of a settings file: the header line, then
// keys of HKEY_CURRENT_USER and the values below them.
bool settingsTextParses(const std::string& text);

void checkSettings(const std::string& path, DoctorReport& report);

}  // namespace tavrin::cli
