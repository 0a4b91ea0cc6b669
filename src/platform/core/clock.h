// Millisecond clocks: 32-bit counts from a monotonic clock that wrap after
// about 49.7 days, as applications of this SDK expect.
#pragma once

#include "platform/core/win_types.h"

DWORD timeGetTime();
DWORD GetTickCount();
