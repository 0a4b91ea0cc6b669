// Finding and loading the display module, the shared library that alone
// talks to the display server. It lies beside the library (for a program
// linked with the library's archive: beside the program); the environment
// variable TAVRIN_DISPLAY_MODULE names another file instead.
#pragma once

#include <string>

#include "platform/windows/presenter_interface.h"

namespace tavrin::platform {

constexpr const char* kDisplayModuleName = "libTavrinSdk_USB3_730QV-display.so.1";

// Whether the environment asks for windows on a display: DISPLAY is set
// and TAVRIN_DISPLAY is not "off".
bool displayWanted();

// Where the module is looked for.
std::string displayModulePath();

// Loads the module (again when it failed before or another file is
// asked for); null when it is missing, does not load or does not speak
// this library's version of the presenter. Only while no presenter
// session is open: a reload ends the table the previous call returned.
const TavrinPresenterApi* loadDisplayModule();
// Unloads it for good; only when no presenter session of it is open.
void unloadDisplayModule();

}  // namespace tavrin::platform
