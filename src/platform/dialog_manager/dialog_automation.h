// The process's dialog automation hook (see the public platform header).
#pragma once

#include "platform/core/win_types.h"

namespace tavrin::platform {

// Calls the hook, if one is set, on the calling thread. Returns what it
// returned; false when no hook is set.
bool runAutomationHook(HWND dialog, UINT event);

}  // namespace tavrin::platform
